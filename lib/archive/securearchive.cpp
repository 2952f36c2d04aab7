#include "securearchive.h"

#include "archive/bytearrayinputbuffer.h"
#include "foundation/checkedsavefile.h"
#include "foundation/ramstorage.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipreader.h"
#include "sevenzip/sevenzipwriter.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <istream>

namespace {

using Format = SevenZipProcess::Format;

bool isValidEntryName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:") + QChar(0);
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && std::none_of(forbidden.cbegin(), forbidden.cend(),
                           [&name](QChar c) { return name.contains(c); });
}

bool isValidPassword(const QString &password)
{
    return !password.isEmpty() && !password.contains(QChar(0));
}

bool isPlainFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// 7-Zip reports percentages; callers of this class count bytes.
SecureArchive::ProgressCallback inBytes(const SecureArchive::ProgressCallback &progress,
                                        qint64 total)
{
    if (!progress)
        return {};
    return [progress, total](quint64 percent) {
        return progress(percent * quint64(qMax<qint64>(total, 0)) / 100);
    };
}

} // namespace

SecureArchive::SecureArchive(const QString &program, const QString &archive,
                             const QString &password)
    : m_program(program)
    , m_archive(archive)
    , m_password(password)
{
}

bool SecureArchive::create(const QString &sourceFile, const QByteArray *data,
                           const QString &entryName, const ProgressCallback &progress)
{
    if (!isValidPassword(m_password) || !isValidEntryName(entryName) || occupied(m_archive)
        || (!data && !isPlainFile(sourceFile)))
        return false;
    const qint64 sourceBytes = data ? data->size() : QFileInfo(sourceFile).size();
    if (write(sourceFile, data, entryName, sourceBytes, progress)
        && readBack(entryName, sourceBytes, progress))
        return true;
    QFile::remove(m_archive);
    return false;
}

bool SecureArchive::write(const QString &sourceFile, const QByteArray *data,
                          const QString &entryName, qint64 sourceBytes,
                          const ProgressCallback &progress)
{
    SevenZipWriter writer(m_program, Format::SevenZip);
    writer.setCompressionLevel(3);
    writer.setPassword(m_password, true);
    const QByteArray none;
    ByteArrayInputBuffer buffer(data ? *data : none);
    std::istream stream(&buffer);
    if (data) {
        // The plain content is staged on RAM-backed storage only, or not at all.
        writer.setPrivateStaging(RamStorage::system());
        writer.addStream(&stream, entryName);
    } else {
        writer.addFile(sourceFile, entryName);
    }
    SevenZipError error;
    if (!writer.write(m_archive, inBytes(progress, sourceBytes), &error)) {
        qWarning() << "Secure download archive creation or verification failed";
        return false;
    }
    return (!progress || progress(0)) && hasEncryptedHeaders();
}

bool SecureArchive::readBack(const QString &entryName, qint64 sourceBytes,
                             const ProgressCallback &progress)
{
    SevenZipReader reader(m_program, m_archive, Format::SevenZip, m_password);
    SevenZipError error;
    if (!reader.open(&error)) {
        qWarning() << "Secure download archive creation or verification failed";
        return false;
    }
    const QList<SevenZipListing::Entry> &items = reader.items();
    const bool shaped = items.size() == 1 && !items.first().isDirectory
                        && (items.first().isEncrypted || reader.unpackedSize() == 0)
                        && reader.unpackedSize() == sourceBytes
                        && items.first().path == entryName;
    if (!shaped)
        return false;
    if (!reader.test(inBytes(progress, sourceBytes), &error)) {
        qWarning() << "Secure download archive creation or verification failed";
        return false;
    }
    return !progress || progress(0);
}

bool SecureArchive::exportTo(const QString &target, const ProgressCallback &progress)
{
    const QFileInfo targetInfo(target);
    const QString canonicalArchive = QFileInfo(m_archive).canonicalFilePath();
    if (!isValidPassword(m_password) || !isReadableArchive() || target.isEmpty()
        || targetInfo.isSymLink()
        || (!canonicalArchive.isEmpty() && canonicalArchive == targetInfo.canonicalFilePath())
        || !hasEncryptedHeaders())
        return false;
    SevenZipReader reader(m_program, m_archive, Format::SevenZip, m_password);
    SevenZipError error;
    if (!reader.open(&error)) {
        qWarning() << "Secure download export failed";
        return false;
    }
    return isValidContent(reader) && exportThroughSaveFile(target, reader, progress);
}

bool SecureArchive::exportThroughSaveFile(const QString &target, const SevenZipReader &reader,
                                          const ProgressCallback &progress)
{
    CheckedSaveFile file(target);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    quint64 written = 0;
    const auto sink = [&file, &written, &progress](const QByteArray &chunk) {
        if (file.write(chunk) != chunk.size())
            return false;
        written += quint64(chunk.size());
        return !progress || progress(written);
    };
    SevenZipError error;
    if (!reader.extractTo(0, sink, &error)) {
        qWarning() << "Secure download export failed";
        file.cancelWriting();
        return false;
    }
    if (written == quint64(reader.unpackedSize()) && (!progress || progress(0)))
        return file.commit();
    file.cancelWriting();
    return false;
}

bool SecureArchive::checkPassword()
{
    if (!isValidPassword(m_password) || !isReadableArchive() || !hasEncryptedHeaders())
        return false;
    SevenZipReader reader(m_program, m_archive, Format::SevenZip, m_password);
    SevenZipError error;
    return reader.open(&error) && isValidContent(reader);
}

// Opened without a password, an archive with an encrypted entry list can only
// fail, and only for the password.
bool SecureArchive::hasEncryptedHeaders() const
{
    SevenZipReader reader(m_program, m_archive, Format::SevenZip, QString());
    SevenZipError error;
    if (reader.open(&error))
        return false;
    return error.code == SevenZipError::makeCode(SevenZipError::WrongPassword);
}

bool SecureArchive::isReadableArchive() const
{
    return isPlainFile(m_archive);
}

bool SecureArchive::isValidContent(const SevenZipReader &reader)
{
    const QList<SevenZipListing::Entry> &items = reader.items();
    return items.size() == 1 && !items.first().isDirectory && !items.first().isSymLink
           && isValidEntryName(items.first().path);
}

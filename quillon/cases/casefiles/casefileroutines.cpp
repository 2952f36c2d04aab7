/*
 * Checks case paths and attachment names, and reads, copies, hashes and writes files, giving up
 * with an exception at the first check that does not hold. No state is kept between calls except
 * constant patterns. Path checks come before use: a path is walked for links before a folder is
 * created or a file opened. Data is checked after use as well: byte counts are compared once a
 * read ends, and written JSON is read back. A long read reports to the caller's progress function
 * and throws as soon as that returns false.
 */
#include "cases/casefiles/casefileroutines.h"

#include "cases/casefiles/casefilefailure.h"
#include "cases/casefiles/casefileslock.h"

#include "foundation/digeststream.h"
#include "foundation/filedigests.h"
#include "rulepackage/packagefiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace {

// The longest of the three suffixes in managedNames, 13 characters, so a name that leaves room for
// it also fits the other two.
const QString SummarySuffix = QStringLiteral("-summary.json");

// Being noreturn, it lets the checks below run on without a return after each failure.
[[noreturn]] void fail(const QString &message)
{
    throw CaseFileStore::Failure(message);
}

const QRegularExpression &deviceName()
{
    // Built on first use and shared after that; initialisation of a local static is thread-safe.
    // The superscript digits one to three count like the plain ones.
    static const QRegularExpression expression(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9\u00B9\u00B2\u00B3]|LPT[1-9\u00B9\u00B2\u00B3])$"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

const QRegularExpression &forbiddenCharacter()
{
    static const QRegularExpression expression(QStringLiteral("[<>:\"/\\\\|?*\\x00-\\x1F]"));
    return expression;
}

} // namespace

bool CaseFileStore::isValidFileName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    // The limit is for the longest managed name, not the bare one, in UTF-16 units: 242 + 13 = 255
    // passes, 243 does not.
    if (name.size() + SummarySuffix.size() > 255)
        return false;
    if (name.contains(forbiddenCharacter()))
        return false;
    // Only the part before the first dot counts, without blanks around it: "con.txt" and "NUL
    // .tar.gz" are refused, "console.txt" is accepted.
    return !deviceName().match(name.section(QLatin1Char('.'), 0, 0).trimmed()).hasMatch();
}

namespace CaseFileRoutines {

QString cancelledMessage()
{
    return CaseFileText::tr("Operation cancelled. The original file was preserved.");
}

QString validatedCaseDirectory(const CaseFileStore::Context &context)
{
    if (context.caseId.trimmed().isEmpty())
        fail(CaseFileText::tr("A case ID is required."));
    const QString given = context.caseDirectory;
    if (given.isEmpty() || !QDir::isAbsolutePath(given) || QDir(given).isRoot())
        fail(CaseFileText::tr("The case directory must be an absolute, non-root directory."));
    // Callers should go on with this cleaned folder, not the one in the context: filesDirectory
    // appends to its argument as it stands.
    const QString folder = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    // isDir follows links, so a link to a real folder passes it; the walk up the path is what
    // refuses that.
    if (!QFileInfo(folder).isDir() || !isUnlinkedPath(folder))
        fail(CaseFileText::tr("The case directory is missing or contains a symbolic link/junction: ") + folder);
    return folder;
}

QString filesDirectory(const QString &caseDirectory, bool create)
{
    const QString path = caseDirectory + QStringLiteral("/files");
    // Must precede mkpath, which would otherwise create folders at the far end of a link.
    if (!isUnlinkedPath(path))
        fail(CaseFileText::tr("The case files directory contains a symbolic link/junction: ") + path);
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        fail(CaseFileText::tr("The case files path is not a directory: ") + path);
    // Without create, a folder that does not exist is no error; its path is returned all the same.
    if (create && !QDir().mkpath(path))
        fail(CaseFileText::tr("Could not create the case files directory: ") + path);
    return path;
}

QString lockPath(const QString &caseDirectory)
{
    return CaseFilesLock::pathFor(caseDirectory);
}

bool isLink(const QString &path)
{
    return isLinkOrJunction(QFileInfo(path));
}

bool isUnlinkedPath(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs one parent at a time, since a link in any folder above redirects the path just as one
    // at its end does. The root is its own parent, which ends the walk.
    while (!isLink(current)) {
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            return true;
        current = parent;
    }
    return false;
}

bool isInsideDirectory(const QString &directory, const QString &path)
{
    const QString folder = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Compares text only and resolves no links. The added slash keeps "/c/files2" from counting as
    // inside "/c/files"; the folder itself does count.
    return file.compare(folder, Qt::CaseInsensitive) == 0
           || file.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive);
}

// One read: each block goes to the copy and to the three digests, which run
// side by side on threads of their own.
HashRecord copyAndHash(QIODevice &source, const QString &sourceName, QIODevice *target,
                       const QString &targetName, const CaseFileStore::Progress &progress,
                       const QString &stage)
{
    const qint64 total = source.size();
    // Reported before the first read, so a cancelled operation stops before any byte is copied.
    if (progress && !progress(stage, 0, total))
        fail(cancelledMessage());
    DigestStream digests;
    qint64 read = 0;
    for (char *block = digests.nextBlock(); block; block = digests.nextBlock()) {
        read = source.read(block, FileDigests::BlockSize);
        if (read <= 0)
            break;
        // A short write counts as failure, so the copy cannot silently lack bytes that the digests
        // include.
        if (target && target->write(block, read) != read)
            fail(CaseFileText::tr("Could not write copied file: ") + targetName);
        digests.publish(read);
        if (progress && !progress(stage, digests.bytes(), total))
            fail(cancelledMessage());
    }
    const qint64 count = digests.bytes();
    const FileDigests::Result result = digests.finish();
    // Leaving the loop does not prove the end was reached: read is -1 after an error, and still
    // holds the last positive count when nextBlock gave no block. Hence all three tests.
    if (read < 0 || !source.atEnd() || !result.ok)
        fail(CaseFileText::tr("Could not read file: ") + sourceName);
    // total was taken before the loop. A source that grew from 10 to 12 bytes meanwhile ends with
    // count 12 and is refused, so the record describes one stable size.
    if (count != total)
        fail(CaseFileText::tr("File size changed while reading: ") + sourceName);
    return {result.md5, result.sha2_256, result.sha3_256, count};
}

// A whole file on disk goes through the library's digests, one read with the
// three digests side by side; its progress is its start and its end.
HashRecord hashFile(const QString &path, const CaseFileStore::Progress &progress,
                    const QString &stage)
{
    // This handle serves to prove the file can be opened and to ask its size before and after; the
    // digests read by path.
    QFile file(path);
    if (!isUnlinkedPath(path) || !file.open(QIODevice::ReadOnly))
        fail(CaseFileText::tr("Could not open file: ") + path);
    const QString name = QFileInfo(path).fileName();
    const qint64 total = file.size();
    if (progress && !progress(stage, 0, total))
        fail(cancelledMessage());
    const FileDigests::Result digests = FileDigests::ofFile(path);
    if (!digests.ok)
        fail(CaseFileText::tr("Could not read file: ") + name);
    if (file.size() != total)
        fail(CaseFileText::tr("File size changed while reading: ") + name);
    // Even with the digests ready, a cancel at this last report discards them.
    if (progress && !progress(stage, total, total))
        fail(cancelledMessage());
    return {digests.md5, digests.sha2_256, digests.sha3_256, total};
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QJsonObject fileInformationJson(const QString &name, const HashRecord &record,
                                const QDateTime &created)
{
    const QDateTime utc = created.toUTC();
    const QLocale c = QLocale::c();
    // Every value is a string, numbers included. A megabyte is 1,000,000 bytes here: 1500000 gives
    // "1.50MB". The C locale keeps month names the same whatever the user's language.
    return {{QStringLiteral("File Name"), name},
            {QStringLiteral("File Size (in bytes)"), QString::number(record.size)},
            {QStringLiteral("File Size (in MB)"),
             QString::number(double(record.size) / 1000000.0, 'f', 2) + QStringLiteral("MB")},
            {QStringLiteral("File Creation Date UTC"),
             c.toString(utc, QStringLiteral("dd MMM yyyy - HH:mm:ss"))},
            {QStringLiteral("File Creation TimeStamp"), QString::number(utc.toMSecsSinceEpoch())},
            {QStringLiteral("MD5 HASH"), record.md5},
            {QStringLiteral("SHA2_256 HASH"), record.sha256},
            {QStringLiteral("SHA3_256 HASH"), record.sha3_256}};
}

void writeJsonVerified(const QString &path, const QJsonObject &object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves a
    // previous file at path untouched. An existing file is replaced on success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(CaseFileText::tr("Could not save summary: ") + path);
    // The read-back has the limit of readBoundedFile, so an object whose JSON exceeds
    // MaximumBoundedFile fails here.
    if (readBoundedFile(path) != bytes)
        fail(CaseFileText::tr("Summary read-back verification failed: ") + path);
}

QByteArray readBoundedFile(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!isUnlinkedPath(path) || !info.isFile() || info.size() > MaximumBoundedFile
        || !file.open(QIODevice::ReadOnly))
        fail(CaseFileText::tr("Summary is missing, unreadable or too large: ") + path);
    // Asks for one byte more than allowed: a file that grew after the size check then shows as too
    // large instead of being cut off unnoticed.
    const QByteArray bytes = file.read(MaximumBoundedFile + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > MaximumBoundedFile)
        fail(CaseFileText::tr("Could not read summary: ") + path);
    return bytes;
}

QString receiptId(const QString &hexDigest)
{
    // A version 5 UUID is computed from its input, so the same digest gives the same id each time.
    // Lowering the case first makes "AB" and "ab" agree.
    return QStringLiteral("CF-")
           + QUuid::createUuidV5(QUuid(), hexDigest.toLower().toLatin1()).toString(QUuid::WithoutBraces);
}

QStringList managedNames(const QString &name)
{
    // The order matters: ensureNameUnused takes the summary by index 1.
    return {name + QStringLiteral(".zip"), name + SummarySuffix, name + QStringLiteral(".bchain.json")};
}

QStringList folderEntries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot,
                                               QDir::Unsorted);
    // QString's own comparison goes by code unit, whatever the locale: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return names;
}

void ensureNameUnused(const QString &filesFolder, const QString &name, bool tolerateSummary)
{
    const QStringList managed = managedNames(name);
    for (const QString &entry : folderEntries(filesFolder)) {
        // Only the exact spelling is tolerated; a summary differing in letter case still counts as
        // a clash below.
        if (tolerateSummary && entry == managed.at(1))
            continue;
        for (const QString &candidate : managed) {
            // Letter case is ignored, so "Report.zip" blocks "report" even where the file system
            // would keep both apart.
            if (entry.compare(candidate, Qt::CaseInsensitive) == 0)
                fail(CaseFileText::tr("A case file with this name already exists; it was not replaced: ")
                     + QDir(filesFolder).absoluteFilePath(entry));
        }
    }
}

} // namespace CaseFileRoutines

#include "sevenzipwriter.h"

#include "sevenzip/sevenzipnamelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr qint64 StreamBlock = 1024 * 1024;

bool isPrintableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 32 && c.unicode() <= 126;
    });
}

// Relative, clean, and never leaving the folder it is placed in.
bool isValidEntryName(const QString &name)
{
    if (name.isEmpty() || name.contains(QChar(0)) || QDir::isAbsolutePath(name))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

bool isPlainFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool copyStream(std::istream *stream, QFile *file, qint64 *bytes)
{
    std::vector<char> block(StreamBlock);
    while (stream->good()) {
        stream->read(block.data(), std::streamsize(block.size()));
        const qint64 got = qint64(stream->gcount());
        if (got > 0 && file->write(block.data(), got) != got)
            return false;
        *bytes += got;
    }
    return stream->eof() && !stream->bad();
}

} // namespace

SevenZipWriter::SevenZipWriter(const QString &program, Format format)
    : m_program(program)
    , m_format(format)
{
}

void SevenZipWriter::setCompressionLevel(int level)
{
    m_level = level;
}

void SevenZipWriter::setWriteSharing(bool on)
{
    m_writeSharing = on;
}

void SevenZipWriter::setPassword(const QString &password, bool encryptHeaders)
{
    m_password = password;
    m_encryptHeaders = encryptHeaders;
}

void SevenZipWriter::setPrivateStaging(const RamStorage &storage)
{
    m_privateStaging = storage;
}

void SevenZipWriter::addFile(const QString &source, const QString &entryName)
{
    m_entries.append({source, entryName, {}, nullptr});
}

void SevenZipWriter::addData(const QByteArray &data, const QString &entryName)
{
    m_entries.append({{}, entryName, data, nullptr});
}

void SevenZipWriter::addStream(std::istream *stream, const QString &entryName)
{
    m_entries.append({{}, entryName, {}, stream});
}

qint64 SevenZipWriter::inputBytes() const
{
    qint64 bytes = 0;
    for (const Entry &entry : m_entries)
        bytes += entry.source.isEmpty() ? entry.data.size() : QFileInfo(entry.source).size();
    return bytes;
}

bool SevenZipWriter::write(const QString &archive, const ProgressCallback &progress,
                           SevenZipError *error)
{
    QString why = refusal(archive);
    const QString output = cleanAbsolute(archive);
    Plan plan;
    std::unique_ptr<QTemporaryDir> staging;
    SevenZipNameList names;
    if (!why.isEmpty() || !preparePlan(output, &plan, &staging, &why)
        || !names.prepare(plan.names, &why)) {
        *error = SevenZipError::make(SevenZipError::Refused, why);
        return false;
    }
    SevenZipProcess::Options options;
    options.password = m_password;
    options.workingDirectory = plan.workingDirectory;
    options.progress = plan.bytes > 0 ? progress : ProgressCallback();
    const auto channels = options.progress ? SevenZipProcess::Output::MessagesAndProgress
                                           : SevenZipProcess::Output::Messages;
    const SevenZipProcess::Result result = SevenZipProcess(m_program).run(
        SevenZipProcess::buildArguments(QStringLiteral("a"), switches() + names.switches(),
                                        QStringList{output} + names.operands(), channels),
        options);
    if (result.ok && QFileInfo(output).isFile())
        return true;
    QFile::remove(output);
    *error = failure(result, plan);
    return false;
}

bool SevenZipWriter::preparePlan(const QString &output, Plan *plan,
                                 std::unique_ptr<QTemporaryDir> *staging, QString *error) const
{
    const bool inPlace = planInPlace(plan);
    const bool needsStaging =
        !inPlace || std::any_of(m_entries.cbegin(), m_entries.cend(),
                                [](const Entry &entry) { return entry.source.isEmpty(); });
    if (!needsStaging)
        return true;
    const QString root = stagingRoot(output, error);
    if (root.isEmpty())
        return false;
    // QTemporaryDir makes the folder readable by its owner only.
    *staging =
        std::make_unique<QTemporaryDir>(root + QStringLiteral("/.sevenzip-staging-XXXXXX"));
    if (!(*staging)->isValid()) {
        *error = QStringLiteral("Could not create a staging folder: %1")
                     .arg((*staging)->errorString());
        return false;
    }
    if (!inPlace) {
        // 7-Zip then packs the staging folder; with no entries, an empty archive.
        *plan = Plan();
        plan->workingDirectory = (*staging)->path();
    }
    return stage((*staging)->path(), inPlace, plan, error);
}

QString SevenZipWriter::stagingRoot(const QString &output, QString *error) const
{
    if (!m_privateStaging)
        return QFileInfo(output).absolutePath();
    QString why;
    const QString root = m_privateStaging->locate(&why);
    if (root.isEmpty())
        *error = QStringLiteral("No private staging folder: %1").arg(why);
    return root;
}

QString SevenZipWriter::refusal(const QString &archive) const
{
    const QFileInfo output(archive);
    if (output.exists() || output.isSymLink())
        return QStringLiteral("Archive already exists: %1").arg(archive);
    for (const Entry &entry : m_entries) {
        if (!isValidEntryName(entry.name))
            return QStringLiteral("Invalid entry name: %1").arg(entry.name);
        // A link or a FIFO is never handed to 7-Zip: it would follow or block.
        if (!entry.source.isEmpty() && !isPlainFile(entry.source))
            return QStringLiteral("Not a regular file: %1").arg(entry.source);
    }
    if (m_format == Format::Zip && !isPrintableAscii(m_password))
        return QStringLiteral("ZIP passwords may contain only printable ASCII characters");
    return {};
}

// Files named after themselves, or after their paths below one common folder,
// are read where they are; memory and stream entries then need bare names,
// as 7-Zip stores a file given by its absolute path under its file name.
bool SevenZipWriter::planInPlace(Plan *plan) const
{
    QList<Entry> files;
    for (const Entry &entry : m_entries) {
        if (!entry.source.isEmpty())
            files.append(entry);
        else if (entry.name.contains(QLatin1Char('/')))
            return false;
    }
    if (files.isEmpty())
        return false;
    const QString first = cleanAbsolute(files.first().source);
    const QString root = first.chopped(qMin(first.size(), files.first().name.size() + 1));
    const bool inRoot = std::all_of(files.cbegin(), files.cend(), [&root](const Entry &entry) {
        return cleanAbsolute(entry.source) == root + QLatin1Char('/') + entry.name;
    });
    const bool bare = std::all_of(files.cbegin(), files.cend(), [](const Entry &entry) {
        return entry.name == QFileInfo(entry.source).fileName();
    });
    if (!inRoot && !bare)
        return false;
    plan->workingDirectory = inRoot ? root : QString();
    for (const Entry &entry : files) {
        plan->names.append(inRoot ? entry.name : cleanAbsolute(entry.source));
        plan->bytes += QFileInfo(entry.source).size();
    }
    return true;
}

// Places the entries that are not read in place into the staging folder.
bool SevenZipWriter::stage(const QString &folder, bool inPlace, Plan *plan, QString *error) const
{
    for (const Entry &entry : m_entries) {
        if (inPlace && !entry.source.isEmpty())
            continue;
        const QString target = folder + QLatin1Char('/') + entry.name;
        if (QFileInfo::exists(target)) {
            *error = QStringLiteral("Duplicate filename: %1").arg(entry.name);
            return false;
        }
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !stageEntry(entry, target, error))
            return false;
        plan->names.append(inPlace ? target : entry.name);
        plan->bytes += QFileInfo(target).size();
        if (!entry.source.isEmpty())
            plan->sources.insert(target, cleanAbsolute(entry.source));
    }
    return true;
}

bool SevenZipWriter::stageEntry(const Entry &entry, const QString &target, QString *error) const
{
    if (!entry.source.isEmpty()) {
        // A hard link costs no copy; across file systems the file is copied.
        const QByteArray from = QFile::encodeName(cleanAbsolute(entry.source));
        if (::link(from.constData(), QFile::encodeName(target).constData()) == 0
            || QFile::copy(entry.source, target))
            return true;
        *error = QStringLiteral("Could not stage %1").arg(entry.source);
        return false;
    }
    QFile file(target);
    qint64 bytes = 0;
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && (entry.stream ? copyStream(entry.stream, &file, &bytes)
                                          : file.write(entry.data) == entry.data.size());
    if (written && file.flush())
        return true;
    *error = QStringLiteral("Could not stage %1: %2").arg(entry.name, file.errorString());
    return false;
}

QStringList SevenZipWriter::switches() const
{
    // Links are stored as links, never followed.
    QStringList result{SevenZipProcess::typeSwitch(m_format), QStringLiteral("-snl")};
    if (m_writeSharing)
        result.append(QStringLiteral("-ssw"));
    if (m_level >= 0)
        result.append(QStringLiteral("-mx%1").arg(m_level));
    if (!m_password.isEmpty()) {
        // Alone, "-p" makes 7-Zip ask for the password on standard input.
        result.append(QStringLiteral("-p"));
        if (m_format == Format::SevenZip && m_encryptHeaders)
            result.append(QStringLiteral("-mhe=on"));
    }
    return result;
}

SevenZipError SevenZipWriter::failure(const SevenZipProcess::Result &result,
                                      const Plan &plan) const
{
    SevenZipError error = SevenZipError::fromResult(result, plan.workingDirectory);
    for (SevenZipError::FailedFile &failed : error.failedFiles)
        failed.path = plan.sources.value(failed.path, failed.path);
    return error;
}

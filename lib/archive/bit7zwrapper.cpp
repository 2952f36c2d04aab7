#include "bit7zwrapper.h"

#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

qint64 sumOfSizes(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
    return bytes;
}

bool isPrintableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 32 && c.unicode() <= 126;
    });
}

// Why 7-Zip must not be run for these inputs; empty when they are fine.
QString compressFilesRefusal(const QString &zip, const QStringList &files,
                             const QString &password)
{
    const QFileInfo output(zip);
    if (output.exists() || output.isSymLink())
        return QStringLiteral("Archive already exists: %1").arg(zip);
    // Without operands 7-Zip would pack the whole working folder.
    if (files.isEmpty())
        return QStringLiteral("No files to compress");
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile())
            return QStringLiteral("Not a regular file: %1").arg(file);
    }
    if (!isPrintableAscii(password))
        return QStringLiteral("ZIP passwords may contain only printable ASCII characters");
    return {};
}

QStringList compressFilesArguments(const QString &zip, const QStringList &files,
                                   bool withPassword, bool withProgress)
{
    // Stored ZIP; exact archive name; no wildcards; files held open by
    // others are read too; "-p" alone makes 7-Zip ask for the password.
    QStringList switches{QStringLiteral("-tzip"), QStringLiteral("-mx0"),
                         QStringLiteral("-sae"), QStringLiteral("-spd"),
                         QStringLiteral("-ssw")};
    if (withPassword)
        switches.append(QStringLiteral("-p"));
    // Absolute paths: no operand can start with "-" or "@".
    QStringList operands{QFileInfo(zip).absoluteFilePath()};
    for (const QString &file : files)
        operands.append(QFileInfo(file).absoluteFilePath());
    return SevenZipProcess::buildArguments(QStringLiteral("a"), switches, operands,
                                           withProgress);
}

QStringList readArchiveArguments(const QString &command, const QStringList &switches,
                                 const QString &archive)
{
    const QStringList fixed{QStringLiteral("-tzip"), QStringLiteral("-spd")};
    return SevenZipProcess::buildArguments(command, fixed + switches,
                                           {QFileInfo(archive).absoluteFilePath()}, false);
}

bool testFailed(const QString &archive, const QString &message)
{
    qCritical() << "Bit7zWrapper::testArchive failed" << "archive" << archive << message;
    return false;
}

void countEntry(const QFileInfo &entry, Bit7zWrapper::FsStats *stats, QStringList *pending)
{
    if (entry.isSymLink()) {
        qWarning() << "Bit7zWrapper statistics skipped linked entry" << entry.absoluteFilePath();
    } else if (entry.isDir()) {
        ++stats->dirs;
        pending->append(entry.absoluteFilePath());
    } else {
        ++stats->files;
        stats->bytes += entry.size();
    }
}

} // namespace

Bit7zWrapper::Bit7zWrapper(const QString &libraryPath, QObject *parent)
    : QObject(parent)
{
    qDebug().noquote() << "Bit7zWrapper : " + libraryPath;
    QString reason;
    m_program = SevenZipProcess::locate(&reason);
    if (m_program.isEmpty())
        qWarning().noquote() << "Bit7zWrapper initialization failed: " + reason;
}

Bit7zWrapper::~Bit7zWrapper() = default;

bool Bit7zWrapper::isReady() const
{
    if (m_program.isEmpty())
        qDebug() << "Bit7zWrapper not initialized";
    return !m_program.isEmpty();
}

bool Bit7zWrapper::compressFiles(const QString &zip, const QStringList &files,
                                 const QString &password, const ProgressCallback &progress)
{
    if (!isReady())
        return false;
    QElapsedTimer timer;
    timer.start();
    const qint64 inputBytes = sumOfSizes(files);
    qWarning() << "Bit7zWrapper::compressFiles start" << "zip" << zip << "fileCount"
               << files.size() << "inputBytes" << inputBytes << "passwordProtected"
               << !password.isEmpty();
    const QString refusal = compressFilesRefusal(zip, files, password);
    if (!refusal.isEmpty()) {
        // Nothing was written: an existing file at the path is not ours to delete.
        qCritical() << "Bit7zWrapper::compressFiles error" << "zip" << zip << "elapsedMs"
                    << timer.elapsed() << refusal;
        return false;
    }
    // An input of 0 bytes never reports progress.
    const ProgressCallback reporter = inputBytes > 0 ? progress : ProgressCallback();
    const SevenZipProcess::Result result = SevenZipProcess(m_program).run(
        compressFilesArguments(zip, files, !password.isEmpty(), bool(reporter)), password,
        reporter);
    if (!result.ok) {
        qCritical() << "Bit7zWrapper::compressFiles error" << "zip" << zip << "elapsedMs"
                    << timer.elapsed() << result.error;
        QFile::remove(zip);
        return false;
    }
    qWarning() << "Bit7zWrapper::compressFiles done" << "zip" << zip << "archiveBytes"
               << QFileInfo(zip).size() << "elapsedMs" << timer.elapsed();
    return true;
}

bool Bit7zWrapper::testArchive(const QString &archive, const QString &password)
{
    const QFileInfo info(archive);
    const bool ready = !m_program.isEmpty();
    if (!ready || !info.isFile() || info.size() == 0) {
        qCritical() << "Bit7zWrapper::testArchive invalid input" << "archive" << archive
                    << "libraryReady" << ready << "isFile" << info.isFile() << "bytes"
                    << info.size();
        return false;
    }
    const SevenZipProcess tool(m_program);
    const SevenZipProcess::Result listing =
        tool.run(readArchiveArguments(QStringLiteral("l"), {QStringLiteral("-slt")}, archive),
                 password);
    if (!listing.ok)
        return testFailed(archive, listing.error);
    const QList<SevenZipListing::Entry> entries = SevenZipListing::parse(listing.output);
    const auto files = std::count_if(entries.cbegin(), entries.cend(),
                                     [](const auto &entry) { return !entry.isDirectory; });
    if (files == 0) {
        qCritical() << "Bit7zWrapper::testArchive contains no files" << archive;
        return false;
    }
    const SevenZipProcess::Result test =
        tool.run(readArchiveArguments(QStringLiteral("t"), {}, archive), password);
    if (!test.ok)
        return testFailed(archive, test.error);
    qWarning() << "Bit7zWrapper::testArchive verified" << "archive" << archive << "files"
               << files << "bytes" << info.size();
    return true;
}

Bit7zWrapper::FsStats Bit7zWrapper::collectFsStats(const QString &path)
{
    FsStats stats;
    const QFileInfo root(path);
    if (!root.exists())
        return stats;
    if (root.isSymLink()) {
        qWarning() << "Bit7zWrapper statistics skipped linked path" << path;
        return stats;
    }
    if (!root.isDir()) {
        stats.files = 1;
        stats.bytes = root.size();
        return stats;
    }
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot;
    // A work list instead of recursion: evidence trees can be deep.
    QStringList pending{root.absoluteFilePath()};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeLast());
        const QFileInfoList entries = dir.entryInfoList(filters, QDir::DirsFirst | QDir::Name);
        for (const QFileInfo &entry : entries)
            countEntry(entry, &stats, &pending);
    }
    return stats;
}

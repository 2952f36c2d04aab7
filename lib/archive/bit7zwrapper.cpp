/*
 * Packs, lists, tests and unpacks ZIP archives by running a 7-Zip program that the constructor
 * locates. Folder packing first collects pairs of source path and entry name, then gives them to
 * 7-Zip or, when digests are wanted and a plain ZIP suffices, to a writer that hashes as it goes.
 * Extraction, secure archives and recovery packaging are passed to helper objects created for each
 * call. An empty program path marks the wrapper as unusable, and operations that need 7-Zip test
 * it before doing any work.
 */
#include "bit7zwrapper.h"

#include "archive/archiveextractor.h"
#include "archive/recoverablearchivejob.h"
#include "archive/securearchive.h"
#include "archive/storedzipwriter.h"
#include "foundation/filesystemutil.h"
#include "foundation/timestamp.h"
#include "archive/archiverecoveryreport.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"
#include "sevenzip/sevenzipreader.h"
#include "sevenzip/sevenzipwriter.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using Alias = QPair<QString, QString>; // source path, entry name

// Hidden and system entries are included so that they do not go missing unnoticed; on Unix the
// latter also brings in special files such as pipes. Without NoDotAndDotDot the walks would return
// to the folder itself and its parent.
const QDir::Filters walkFilters = QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot;

// Used for logging only; a file that does not exist adds 0.
qint64 sumOfSizes(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
    return bytes;
}

// Why 7-Zip must not be run for these inputs; empty when they are fine.
QString compressFilesRefusal(const QStringList &files)
{
    // Without names 7-Zip would write an empty archive.
    if (files.isEmpty())
        return QStringLiteral("No files to compress");
    for (const QString &file : files) {
        // isFile looks through links, so a link to a regular file is accepted here, whereas the
        // folder walk skips links.
        if (!QFileInfo(file).isFile())
            return QStringLiteral("Not a regular file: %1").arg(file);
    }
    return {};
}

// Returns false so that a caller can log and leave in one statement.
bool testFailed(const QString &archive, const QString &message)
{
    qCritical() << "Bit7zWrapper::testArchive failed" << "archive" << archive << message;
    return false;
}

// Adds one entry to the totals and queues a folder for later. The link test has to come first,
// because isDir is true for a link to a folder, and following it could count files twice or never
// end.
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

// The regular files below root as (source, entry name), directories first,
// then by name; links and filtered entries are left out.
class FolderAliases
{
public:
    // The output path is brought into the same absolute, cleaned form that visit compares against;
    // otherwise a relative outFile inside the folder would not be recognised.
    FolderAliases(const QString &root, const QString &outFile,
                  const Bit7zWrapper::EntryFilter &filter)
        : m_root(root)
        , m_outFile(QDir::cleanPath(QFileInfo(outFile).absoluteFilePath()))
        , m_filter(filter)
    {
    }

    // Only files produce a pair, so an empty folder leaves no trace in the list. The sort order
    // makes the result repeatable for an unchanged tree.
    void walk(const QString &folder)
    {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(walkFilters, QDir::DirsFirst | QDir::Name);
        for (const QFileInfo &entry : entries)
            visit(entry);
    }

    QList<Alias> aliases;

private:
    void visit(const QFileInfo &entry)
    {
        const QString path = entry.absoluteFilePath();
        const QString relative = QDir(m_root).relativeFilePath(path);
        // The filter sees paths relative to the root, for folders too: returning true for "a/b"
        // drops everything below it without asking about "a/b/c.txt". Nothing is logged for
        // filtered entries.
        if (m_filter && m_filter(relative))
            return;
        // Links are sorted out before isDir and isFile, which would both answer for the link's
        // target.
        if (entry.isSymLink())
            qWarning() << "Bit7zWrapper::compressDirectory skipped linked entry" << path;
        else if (entry.isDir())
            walk(path);
        else if (!entry.isFile())
            qWarning() << "Bit7zWrapper::compressDirectory skipped special entry" << path;
        else if (QDir::cleanPath(path) != m_outFile) // the archive never holds itself
            aliases.append({path, relative});
    }

    QString m_root;
    QString m_outFile;
    Bit7zWrapper::EntryFilter m_filter;
};

// False when the folder is refused: missing, not a folder, or a link.
bool collectArchiveFileAliases(const QString &directory, const QString &outFile,
                               const Bit7zWrapper::EntryFilter &filter, QList<Alias> *aliases)
{
    // An absolute root without a trailing slash gives the walk a fixed base for the relative entry
    // names.
    const QString root = QDir::cleanPath(QFileInfo(QDir::cleanPath(directory)).absoluteFilePath());
    const QFileInfo info(root);
    // A link given as the root refuses the whole job, while links found below it are merely
    // skipped.
    if (!info.exists() || !info.isDir() || info.isSymLink()) {
        qCritical() << "Bit7zWrapper::compressDirectory refused unsafe input" << directory;
        return false;
    }
    FolderAliases walker(root, outFile, filter);
    walker.walk(root);
    *aliases = walker.aliases;
    return true;
}

// Shared by plain folder packing and by digested archives that exceed a plain ZIP. Level 0 stores
// the data without compressing it.
bool writeWithSevenZip(const QString &program, const QList<Alias> &aliases, const QString &outFile,
                       const QString &password, const Bit7zWrapper::ProgressCallback &progress,
                       SevenZipError *error)
{
    SevenZipWriter writer(program, SevenZipProcess::Format::Zip);
    writer.setCompressionLevel(0);
    writer.setWriteSharing(true);
    writer.setPassword(password, false);
    for (const Alias &alias : aliases)
        writer.addFile(alias.first, alias.second);
    return writer.write(outFile, progress, error);
}

// The same archive, hashed as it is written; beyond a plain ZIP, written by
// 7-Zip and read back once.
bool writeDigested(const QString &program, const QList<Alias> &aliases, const QString &outFile,
                   const Bit7zWrapper::ProgressCallback &progress, FileDigests::Result *digests,
                   const DigestedFiles &taken, SevenZipError *error)
{
    StoredZipWriter writer;
    // The checksum lookup uses the source path, not the entry name, so taken has to be keyed by
    // the absolute paths that the walk produced.
    for (const Alias &alias : aliases)
        writer.addFile(alias.first, alias.second, taken.takenCrc32(alias.first));
    if (writer.fits()) {
        QString why;
        // Cancelled and failed outcomes are kept apart in the error code, so that callers can tell
        // a requested stop from a real failure.
        const StoredZipWriter::Outcome outcome = writer.write(outFile, progress, digests, &why);
        if (outcome == StoredZipWriter::Outcome::Written)
            return true;
        *error = SevenZipError::make(outcome == StoredZipWriter::Outcome::Cancelled
                                         ? SevenZipError::Cancelled
                                         : SevenZipError::Fatal,
                                     why);
        return false;
    }
    // No password is passed on this path, just as the stored writer above receives none.
    if (!writeWithSevenZip(program, aliases, outFile, QString(), progress, error))
        return false;
    *digests = FileDigests::ofFile(outFile);
    // The archive is complete at this point but fails the call if it cannot be hashed; it is then
    // removed, so no archive without digests is left behind.
    if (digests->ok)
        return true;
    *error = SevenZipError::make(SevenZipError::Fatal, digests->error);
    QFile::remove(outFile);
    return false;
}

// A non-null digests pointer selects the hashing route, which ignores password.
// compressDirectoryDigested, which supplies the pointer, passes an empty one.
bool writeFolderArchive(const QString &program, const QList<Alias> &aliases,
                        const QString &outFile, const QString &password,
                        const Bit7zWrapper::ProgressCallback &progress,
                        FileDigests::Result *digests, const DigestedFiles &taken,
                        SevenZipError *error)
{
    if (digests)
        return writeDigested(program, aliases, outFile, progress, digests, taken, error);
    return writeWithSevenZip(program, aliases, outFile, password, progress, error);
}

// The user-file backup of FileSystemUtil, a layer below, is written here.
bool writeTestedZip(const QString &archive, const QStringList &files)
{
    // A wrapper of its own for each call keeps this function free of shared state. The constructor
    // only logs its path argument, so an empty one does no harm.
    Bit7zWrapper wrapper{QString()};
    // compressFiles leaves no partial archive and never touches an existing one.
    const bool written = wrapper.compressFiles(archive, files, QString(), {});
    // The backup counts as written only after it has been read back and tested.
    if (written && wrapper.testArchive(archive, QString()))
        return true;
    // Separates the two failures: an archive that was written but did not pass the test is
    // deleted, whereas after a failed write the path may hold somebody else's file.
    if (written)
        QFile::remove(archive);
    return false;
}

// Registers the function during static initialisation; the comma expression exists to give the
// void call a bool value. setBackupWriter therefore runs before main in a normally linked program
// and cannot count on globals of other source files being ready.
[[maybe_unused]] const bool backupWriterInstalled =
    (FileSystemUtil::setBackupWriter(&writeTestedZip), true);

} // namespace

// The program comes from SevenZipProcess::locate, not from libraryPath, which is only logged. A
// failed search does not throw; it leaves m_program empty, and later calls return their failure
// value.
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

// Logs whenever the answer is no, unlike the methods that test m_program directly.
bool Bit7zWrapper::isReady() const
{
    if (m_program.isEmpty())
        qDebug() << "Bit7zWrapper not initialized";
    return !m_program.isEmpty();
}

bool Bit7zWrapper::compressDirectory(const QString &directory, const QString &outFile,
                                     const QString &password, const ProgressCallback &progress)
{
    // An empty filter excludes nothing.
    return compressDirectory(directory, outFile, password, progress, EntryFilter());
}

bool Bit7zWrapper::compressDirectory(const QString &directory, const QString &outFile,
                                     const QString &password, const ProgressCallback &progress,
                                     const EntryFilter &filter)
{
    // The null pointer selects the 7-Zip route, which is the one that honours the password.
    return compressFolder(directory, outFile, password, progress, filter, nullptr,
                          DigestedFiles());
}

// digests must not be null. It is reset before any work, so a failed call cannot leave the result
// of an earlier archive in it. There is no password parameter: the digested archive is not
// encrypted.
bool Bit7zWrapper::compressDirectoryDigested(const QString &directory, const QString &outFile,
                                             const ProgressCallback &progress,
                                             FileDigests::Result *digests,
                                             const DigestedFiles &taken,
                                             const EntryFilter &filter)
{
    *digests = FileDigests::Result();
    return compressFolder(directory, outFile, QString(), progress, filter, digests, taken);
}

// Common core of the plain and the digested variant. Errors end up in the log, and the caller sees
// only true or false.
bool Bit7zWrapper::compressFolder(const QString &directory, const QString &outFile,
                                  const QString &password, const ProgressCallback &progress,
                                  const EntryFilter &filter, FileDigests::Result *digests,
                                  const DigestedFiles &taken)
{
    if (!isReady())
        return false;
    QElapsedTimer timer;
    timer.start();
    // These totals ignore the filter and include an output file already lying in the folder, so
    // they can exceed the number of indexed files logged below.
    const FsStats stats = collectFsStats(directory);
    qWarning() << "Bit7zWrapper::compressDirectory" << "start" << "path" << directory << "files"
               << stats.files << "dirs" << stats.dirs << "bytes" << stats.bytes;
    qWarning() << "Bit7zWrapper::compressDirectory output" << "outFile" << outFile
               << "passwordProtected" << !password.isEmpty();
    qDebug() << "compressDirectory : " << directory << outFile;
    QList<Alias> aliases;
    if (!collectArchiveFileAliases(directory, outFile, filter, &aliases))
        return false;
    qWarning() << "Bit7zWrapper::compressDirectory indexed" << "input" << directory << "files"
               << aliases.size();
    SevenZipError error;
    if (!writeFolderArchive(m_program, aliases, outFile, password, progress, digests, taken,
                            &error)) {
        qCritical() << "Bit7zWrapper::compressDirectory error" << "input" << directory
                    << "outFile" << outFile << error.message;
        logBitException(QStringLiteral("Bit7zWrapper::compressDirectory"), error);
        return false;
    }
    qWarning() << "Bit7zWrapper::compressDirectory done" << "input" << directory << "outFile"
               << outFile << "inputFiles" << stats.files << "inputBytes" << stats.bytes
               << "archiveBytes" << QFileInfo(outFile).size() << "elapsedMs" << timer.elapsed();
    return true;
}

bool Bit7zWrapper::compressDirectoryRecoverable(const QString &directory,
                                                const QString &outFile,
                                                ArchiveRecoveryReport *report,
                                                const QString &password,
                                                const ProgressCallback &progress,
                                                const EntryFilter &filter)
{
    const QFileInfo source(directory);
    const QFileInfo output(outFile);
    // exists is false for a link whose target is missing, so the link test on the output is needed
    // in addition; nothing already present at outFile is overwritten. A null report is refused,
    // since the job has to record its issues there.
    if (m_program.isEmpty() || !report || !source.isDir() || source.isSymLink()
        || output.exists() || output.isSymLink()) {
        qCritical() << "Acquisition recovery archive refused invalid input or existing output"
                    << directory << outFile;
        return false;
    }
    // The job keeps working with the caller's report, which must stay alive until run returns.
    RecoverableArchiveJob job(m_program, directory, outFile, report);
    return job.run(password, progress, filter);
}

// Packs a flat list of files. Inputs are checked before 7-Zip is started, and one that is not a
// regular file refuses the whole call.
bool Bit7zWrapper::compressFiles(const QString &zip, const QStringList &files,
                                 const QString &password, const ProgressCallback &progress)
{
    if (!isReady())
        return false;
    QElapsedTimer timer;
    timer.start();
    qWarning() << "Bit7zWrapper::compressFiles start" << "zip" << zip << "fileCount"
               << files.size() << "inputBytes" << sumOfSizes(files) << "passwordProtected"
               << !password.isEmpty();
    SevenZipWriter writer(m_program, SevenZipProcess::Format::Zip);
    writer.setCompressionLevel(0);
    writer.setWriteSharing(true);
    writer.setPassword(password, true);
    // Entries carry the bare file name without folders: "a/x.txt" and "b/x.txt" would both be
    // called "x.txt", so callers should pass files with distinct names.
    for (const QString &file : files)
        writer.addFile(file, QFileInfo(file).fileName());
    // The refusal text doubles as the flag: empty means the inputs are fine, and the writer then
    // fills error if it fails.
    SevenZipError error = SevenZipError::make(SevenZipError::Refused, compressFilesRefusal(files));
    if (!error.message.isEmpty() || !writer.write(zip, progress, &error)) {
        // The writer removes only what it wrote: an existing file is not ours.
        qCritical() << "Bit7zWrapper::compressFiles error" << "zip" << zip << "elapsedMs"
                    << timer.elapsed() << error.message;
        return false;
    }
    qWarning() << "Bit7zWrapper::compressFiles done" << "zip" << zip << "archiveBytes"
               << QFileInfo(zip).size() << "elapsedMs" << timer.elapsed();
    return true;
}

// Packs data straight from memory. path need not exist; it supplies the folder for the archive and
// the entry name, so "/tmp/log.txt" puts an entry "log.txt" into an archive in "/tmp". A failure
// is visible only in the log.
void Bit7zWrapper::zipByteArray(const QByteArray &data, const QString &password,
                                const QString &path)
{
    if (!isReady())
        return;
    const QFileInfo named(path);
    const QString archive = named.path() + QLatin1Char('/') + TimeStamp::ForFileName(QString())
                            + QLatin1Char('-') + named.baseName() + QStringLiteral(".7z");
    SevenZipWriter writer(m_program, SevenZipProcess::Format::Zip);
    writer.setPassword(password, true);
    writer.addData(data, named.fileName());
    SevenZipError error;
    if (!writer.write(archive, {}, &error))
        qCritical() << "zipByteArray" << error.message;
}

// The returned indices are the ones extractFiles expects, valid for the same unchanged archive. An
// empty list can mean an empty archive, a missing 7-Zip or a failed open; only the log tells
// which.
Bit7zWrapper::FileList Bit7zWrapper::getFileList(const QString &archive)
{
    qDebug() << "getFileList : " << archive;
    FileList list;
    if (!isReady())
        return list;
    SevenZipReader reader(m_program, archive, SevenZipProcess::Format::Zip, QString());
    reader.setCancelCheck(m_cancelled);
    SevenZipError error;
    if (!reader.open(&error)) {
        qCritical() << "getFileList: " << error.message;
        return list;
    }
    for (const SevenZipListing::Entry &entry : reader.items())
        list.append({entry.path, entry.index});
    return list;
}

// Goes from cheap to costly: the file itself, then its listing, then a full test run by 7-Zip.
bool Bit7zWrapper::testArchive(const QString &archive, const QString &password)
{
    const QFileInfo info(archive);
    const bool ready = !m_program.isEmpty();
    // Reads m_program without isReady so that one log line can show all the inputs together.
    if (!ready || !info.isFile() || info.size() == 0) {
        qCritical() << "Bit7zWrapper::testArchive invalid input" << "archive" << archive
                    << "libraryReady" << ready << "isFile" << info.isFile() << "bytes"
                    << info.size();
        return false;
    }
    SevenZipReader reader(m_program, archive, SevenZipProcess::Format::Zip, password);
    reader.setCancelCheck(m_cancelled);
    SevenZipError error;
    if (!reader.open(&error))
        return testFailed(archive, error.message);
    const QList<SevenZipListing::Entry> &entries = reader.items();
    const auto files = std::count_if(entries.cbegin(), entries.cend(),
                                     [](const auto &entry) { return !entry.isDirectory; });
    // An archive that holds only folders, or nothing, fails: there would be no file data for the
    // test to prove anything about.
    if (files == 0) {
        qCritical() << "Bit7zWrapper::testArchive contains no files" << archive;
        return false;
    }
    if (!reader.test({}, &error))
        return testFailed(archive, error.message);
    qWarning() << "Bit7zWrapper::testArchive verified" << "archive" << archive << "files"
               << files << "bytes" << info.size();
    return true;
}

bool Bit7zWrapper::extractDirectory(const QString &archive, const QString &destination,
                                    const QString &password, const ProgressCallback &progress)
{
    return extractDirectory(archive, destination, password, progress, EntryFilter(), nullptr);
}

bool Bit7zWrapper::extractDirectory(const QString &archive, const QString &destination,
                                    const QString &password, const ProgressCallback &progress,
                                    const EntryFilter &filter, quint64 *excludedItems)
{
    // Zeroed first because ArchiveExtractor writes the count only on success; a caller thus reads
    // 0 after any failure.
    if (excludedItems)
        *excludedItems = 0;
    if (!isReady())
        return false;
    // The extractor lives for this one call, so its progress maximum and cancel state start fresh.
    // The m_cancelled passed here is a function to ask, not the flag of the same name inside the
    // extractor.
    return ArchiveExtractor(m_program, archive, destination, password, m_cancelled)
        .extractDirectory(progress, filter, excludedItems);
}

bool Bit7zWrapper::extractFile(const QString &archive, const QString &entryName,
                               const QString &destination, const QString &password,
                               const ProgressCallback &progress)
{
    if (!isReady())
        return false;
    return ArchiveExtractor(m_program, archive, destination, password, m_cancelled)
        .extractFile(entryName, progress);
}

// Takes indices as returned by getFileList. An empty selection is reported as an error, not as a
// success with nothing to do.
bool Bit7zWrapper::extractFiles(const QString &archive, const std::vector<quint32> &indices,
                                const QString &destination, const QString &password,
                                const ProgressCallback &progress)
{
    if (!isReady())
        return false;
    return ArchiveExtractor(m_program, archive, destination, password, m_cancelled)
        .extractFiles(indices, progress);
}

bool Bit7zWrapper::compressSecureData(const QString &archive, const QByteArray &data,
                                      const QString &entryName, const QString &password,
                                      const ProgressCallback &progress)
{
    return compressSecureInput(archive, QString(), &data, entryName, password, progress);
}

bool Bit7zWrapper::compressSecureFile(const QString &archive, const QString &sourceFile,
                                      const QString &entryName, const QString &password,
                                      const ProgressCallback &progress)
{
    return compressSecureInput(archive, sourceFile, nullptr, entryName, password, progress);
}

// data decides the kind of input: non-null means the bytes in memory, with sourceFile empty; null
// means sourceFile is to be read. The pointer refers to the caller's argument and is valid only
// during the call.
bool Bit7zWrapper::compressSecureInput(const QString &archive, const QString &sourceFile,
                                       const QByteArray *data, const QString &entryName,
                                       const QString &password, const ProgressCallback &progress)
{
    if (m_program.isEmpty())
        return false;
    return SecureArchive(m_program, archive, password).create(sourceFile, data, entryName,
                                                              progress);
}

bool Bit7zWrapper::exportSecureFile(const QString &archive, const QString &target,
                                    const QString &password, const ProgressCallback &progress)
{
    return !m_program.isEmpty()
           && SecureArchive(m_program, archive, password).exportTo(target, progress);
}

// false can also mean that 7-Zip was not found, so on its own it does not prove the password
// wrong.
bool Bit7zWrapper::checkSecureFilePassword(const QString &archive, const QString &password)
{
    return !m_program.isEmpty() && SecureArchive(m_program, archive, password).checkPassword();
}

// The starting folder is not counted in dirs: one holding a 10-byte file and a subfolder with a
// 5-byte file gives 2 files, 1 directory and 15 bytes. A missing path gives zeros, and a single
// file counts as one.
Bit7zWrapper::FsStats Bit7zWrapper::collectFsStats(const QString &path)
{
    FsStats stats;
    const QFileInfo root(path);
    // A link with a missing target does not exist for QFileInfo; the second test lets it through
    // to the branch that logs it.
    if (!root.exists() && !root.isSymLink())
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
    // A work list instead of recursion: evidence trees can be deep.
    QStringList pending{root.absoluteFilePath()};
    while (!pending.isEmpty()) {
        // Takes the newest folder first, which keeps the list short; the order has no effect on
        // the sums.
        const QDir dir(pending.takeLast());
        const QFileInfoList entries = dir.entryInfoList(walkFilters, QDir::DirsFirst | QDir::Name);
        for (const QFileInfo &entry : entries)
            countEntry(entry, &stats, &pending);
    }
    return stats;
}

// Writes one line for the error as a whole and one for each file 7-Zip could not process. It only
// logs, so callers still have to handle the failure themselves.
void Bit7zWrapper::logBitException(const QString &context, const SevenZipError &error)
{
    const QString message = error.message.isEmpty() ? QStringLiteral("Unknown exception")
                                                    : error.message;
    qCritical() << qPrintable(context) << message << "errorCode" << error.code.value()
                << "category" << error.code.category().name();
    for (const SevenZipError::FailedFile &failed : error.failedFiles) {
        qCritical() << qPrintable(context) << "failedPath" << failed.path << "errorCode"
                    << failed.code.value() << "category" << failed.code.category().name()
                    << "reason" << QString::fromStdString(failed.code.message());
    }
}

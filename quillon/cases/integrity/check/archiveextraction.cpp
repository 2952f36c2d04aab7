/*
 * Decides from an archive's listing whether it may be unpacked, unpacks it and compares the files
 * on disk with that listing. extract runs the stages in order: listing, entry names, password,
 * target folder, free space, extraction, sizes. The Directory filled by readDirectory carries the
 * accepted names and sizes to the later stages, and nothing is written before the listing has
 * passed. Cancellation ends a stage without a finding of its own.
 */
#include "cases/integrity/check/archiveextraction.h"

#include "rulepackage/packagefiles.h"
#include "sevenzip/sevenzipreader.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <limits>

namespace IntegrityCheck {

namespace {

// Kept free beyond the content: a full disk would fail more than this check.
constexpr qint64 FreeSpaceReserve = 16 * 1024 * 1024;

// What the listing promises. The folded sets let names collide as they would on a case-insensitive
// file system, while sizes keeps the spelling needed to find each file on disk.
struct Directory
{
    QSet<QString> entries;       // case-folded, files and folders
    QSet<QString> files;         // case-folded
    QMap<QString, qint64> sizes; // file path as stored -> size
    qint64 total = 0;
    bool encrypted = false;
};

bool isLinkEntry(const SevenZipListing::Entry &entry)
{
    return entry.isSymLink || !entry.hardLink.isEmpty()
           || SevenZipListing::attributesDescribeLink(entry.attributes);
}

// True only if there is at least one file and every file is encrypted. A single plain file, a list
// of folders or an empty list gives false.
bool countsAsEncrypted(const QList<SevenZipListing::Entry> &items)
{
    bool anyFile = false;
    for (const SevenZipListing::Entry &entry : items) {
        if (entry.isDirectory)
            continue;
        if (!entry.isEncrypted)
            return false;
        anyFile = true;
    }
    return anyFile;
}

bool sameCode(const SevenZipError &error, SevenZipError::Code code)
{
    return error.code == SevenZipError::makeCode(code);
}

// Turns an error into a code word and a level. A data error in a wholly encrypted archive may just
// mean a wrong password, so it is "password" and Incomplete; the same error in a plain archive is
// "archive-error" and Altered. A refused archive is Altered either way.
void recordFailure(const SevenZipError &error, const Directory &directory, const QString &archive,
                   Record &record)
{
    const bool damaged = sameCode(error, SevenZipError::DataError)
                         || sameCode(error, SevenZipError::UnexpectedEnd)
                         || sameCode(error, SevenZipError::HeadersError)
                         || sameCode(error, SevenZipError::NotArchive);
    QString word = QStringLiteral("archive-error");
    if (sameCode(error, SevenZipError::Refused))
        word = QStringLiteral("unsafe-archive");
    else if (directory.encrypted || sameCode(error, SevenZipError::WrongPassword))
        word = QStringLiteral("password");
    const bool altered = word == QLatin1String("unsafe-archive")
                         || (damaged && !directory.encrypted);
    record.addIssue(altered ? Altered : Incomplete, word, archive,
                    error.message.isEmpty() ? QStringLiteral("Unknown exception") : error.message);
}

// Adds the entries; false, with the finding, at the first that may not be extracted.
bool readDirectory(const QList<SevenZipListing::Entry> &items, const QString &archive,
                   const CancelFlag &cancel, Record &record, Directory *directory)
{
    for (const SevenZipListing::Entry &entry : items) {
        if (cancel.load())
            return false;
        QString path = entry.path;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A folder may be listed as "a/b/". Its empty last component would fail the path check, so
        // it becomes "a/b".
        if (entry.isDirectory && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QString folded = path.toCaseFolded();
        // The folded lookup refuses "Doc.txt" next to "doc.TXT", as one could replace the other on
        // disk. A folder listed twice is refused too.
        if (!isSafeRelativePath(path) || isLinkEntry(entry)
            || directory->entries.contains(folded)) {
            record.addIssue(Altered, QStringLiteral("unsafe-archive"), archive, path);
            return false;
        }
        directory->entries.insert(folded);
        if (entry.isDirectory)
            continue;
        // Compares the size with the room left below the maximum, because adding first could
        // overflow, which is undefined for signed integers.
        if (entry.size < 0 || std::numeric_limits<qint64>::max() - directory->total < entry.size) {
            record.addIssue(Incomplete, QStringLiteral("space-error"), archive, QString());
            return false;
        }
        directory->total += entry.size;
        directory->sizes.insert(path, entry.size);
        directory->files.insert(folded);
    }
    return true;
}

// A file and a folder of one name cannot both be extracted.
bool noFileHoldsEntries(const Directory &directory, const QString &archive, Record &record)
{
    for (const QString &path : directory.entries) {
        // Looks up each ancestor, nearest first: for "a/b/c.txt" it tries "a/b" and then "a". Both
        // sets are folded, so the comparison ignores case.
        for (qsizetype cut = path.lastIndexOf(QLatin1Char('/')); cut > 0;
             cut = path.lastIndexOf(QLatin1Char('/'), cut - 1)) {
            const QString ancestor = path.left(cut);
            if (directory.files.contains(ancestor)) {
                record.addIssue(Altered, QStringLiteral("unsafe-archive"), archive, ancestor);
                return false;
            }
        }
    }
    return true;
}

// Free space that cannot be determined does not stop the run. With 20 MiB available, 4 MiB may be
// filled; with 10 MiB, usable is 0 and only content of size 0 passes.
bool enoughSpace(const QString &folder, qint64 total)
{
    const QStorageInfo storage(folder);
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    if (available < 0)
        return true;
    const qint64 usable = available > FreeSpaceReserve ? available - FreeSpaceReserve : 0;
    return usable >= total;
}

// Mismatches are findings and do not end the walk; complete tells only whether it got through the
// list without being cancelled.
void checkExtractedFiles(const Directory &directory, const QString &archive, const QString &folder,
                         const CancelFlag &cancel, Record &record, bool *complete)
{
    const QString archiveName = QFileInfo(archive).fileName();
    for (auto it = directory.sizes.cbegin(); it != directory.sizes.cend(); ++it) {
        if (cancel.load()) {
            *complete = false;
            return;
        }
        const QString file = QDir(folder).filePath(it.key());
        // The label names the entry inside its archive while its finding is recorded. The caller's
        // own label is put back afterwards.
        const QString previous = record.currentFile;
        record.currentFile = archiveName + QLatin1Char('/') + it.key();
        const QFileInfo info(file);
        // A link, or a file below a linked folder, counts as missing, since its size would
        // describe something other than the extracted entry.
        if (!info.isFile() || isLinkOrJunction(info)
            || !pathHasNoLinkedAncestor(info.absolutePath()))
            record.addIssue(Altered, QStringLiteral("missing-file"), it.key(), QString());
        else if (info.size() == it.value())
            record.logLine(Verified, QStringLiteral("archive-entry"), it.key(), QString());
        else
            record.addIssue(Altered, QStringLiteral("size-mismatch"), it.key(), QString());
        record.currentFile = previous;
    }
    *complete = true;
}

} // namespace

bool extract(const QString &program, const QString &archive, const QString &folder,
             const QString &password, Record &record, const CancelFlag &cancel,
             const ProgressCallback &progress)
{
    if (cancel.load())
        return false;
    record.logLine(Incomplete, QStringLiteral("checking-archive"), archive, QString());
    const QFileInfo info(archive);
    if (!info.isFile() || info.isSymLink()) {
        record.addIssue(Altered, QStringLiteral("missing-file"), archive, QString());
        return false;
    }
    SevenZipReader reader(program, longPath(archive), SevenZipReader::Format::Zip, password);
    // The listing reports no progress, and a stalled 7-Zip none either.
    reader.setCancelCheck([&cancel] { return cancel.load(); });
    Directory directory;
    SevenZipError error;
    if (!reader.open(&error)) {
        // The directory is still empty here, so encrypted is false and damaged headers are judged
        // Altered. A cancelled listing also fails and must not be taken for damage.
        if (!cancel.load())
            recordFailure(error, directory, archive, record);
        return false;
    }
    directory.encrypted = countsAsEncrypted(reader.items());
    // The names are judged before the password, so a dangerous archive is reported as Altered even
    // when no password was given.
    if (!readDirectory(reader.items(), archive, cancel, record, &directory)
        || !noFileHoldsEntries(directory, archive, record))
        return false;
    if (directory.encrypted && password.isEmpty()) {
        record.addIssue(Incomplete, QStringLiteral("password"), archive, QString());
        return false;
    }
    if (!QDir().mkpath(folder)) {
        record.addIssue(Incomplete, QStringLiteral("write-error"), folder, QString());
        return false;
    }
    // Comes after mkpath, as the folder has to exist for QStorageInfo to find its volume.
    if (!enoughSpace(folder, directory.total)) {
        record.addIssue(Incomplete, QStringLiteral("space-error"), archive, QString());
        return false;
    }
    int lastPercent = -1;
    const QString archiveName = info.fileName();
    // Limits the value to 100 and reports only changes, so 41, 41, 42 makes two calls. The
    // returned value carries a cancel request back to the reader.
    const auto onProgress = [&](quint64 value) {
        const int percent = int(qMin<quint64>(value, 100));
        if (progress && percent != lastPercent) {
            lastPercent = percent;
            progress(record.id, archiveName, percent);
        }
        return !cancel.load();
    };
    if (!reader.extractAll(longPath(folder), SevenZipReader::OverwriteMode::None, onProgress,
                           &error)) {
        if (!cancel.load())
            recordFailure(error, directory, archive, record);
        return false;
    }
    bool complete = false;
    checkExtractedFiles(directory, archive, folder, cancel, record, &complete);
    // True also when files were missing or had the wrong size: those findings are on the record,
    // and the caller has to look there.
    return complete;
}

} // namespace IntegrityCheck

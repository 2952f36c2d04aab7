/*
 * Unpacks ZIP archives in three stages: the listing is validated, 7-Zip writes the files, and the
 * results on disk are compared with the listing. When 7-Zip itself fails during a whole-directory
 * extraction, a second pass goes entry by entry and can write a file's bytes from memory; a
 * refused entry or a failed comparison ends the call without that pass. The two passes share the
 * highest percentage reported and a cancel flag, so progress does not fall back and a cancelled
 * run is not retried. Every path on disk is derived by validateEntryTarget, both before writing
 * and when checking.
 */
#include "archiveextractor.h"

#include "archive/bit7zwrapper.h"
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipreader.h"
#include "foundation/checkedsavefile.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace {

using Entry = SevenZipListing::Entry;
using Mode = SevenZipReader::OverwriteMode;

// Log prefix shared by the normal pass and the one-at-a-time pass.
const QString contextDirectory = QStringLiteral("Bit7zWrapper::extractDirectory");

// Formats the indices for the log: 3 and 7 give "std::vector(3, 7)", an empty list gives
// "std::vector()".
QString indexListText(const std::vector<quint32> &indices)
{
    QStringList parts;
    for (const quint32 index : indices)
        parts.append(QString::number(index));
    return QStringLiteral("std::vector(%1)").arg(parts.join(QStringLiteral(", ")));
}

// Compares whole path parts, so "a/../b" and "a\..\b" are caught while a name such as "a..b"
// passes. The replacement works on a copy and leaves the entry's path alone.
bool hasParentPart(const QString &path)
{
    // Backslashes are plain characters here, yet a Windows-made ".." is refused too.
    const QStringList parts = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

} // namespace

ArchiveExtractor::ArchiveExtractor(const QString &program, const QString &archive,
                                   const QString &destination, const QString &password,
                                   const CancelCheck &cancelled)
    : m_program(program)
    , m_archive(archive)
    , m_destination(destination)
    , m_password(password)
    , m_cancelCheck(cancelled)
{
}

// Each extraction pass opens a reader of its own. The cancel check is installed here, before open,
// so that listing the archive can be interrupted as well.
SevenZipReader ArchiveExtractor::makeReader() const
{
    SevenZipReader made(m_program, m_archive, SevenZipProcess::Format::Zip, m_password);
    made.setCancelCheck(m_cancelCheck);
    return made;
}

// Runs the stages in order and sorts their outcomes: Threw, meaning 7-Zip failed, leads to
// directoryFailed and perhaps the second pass; Failed, meaning a check did not hold, returns false
// at once. Without a filter the archive is extracted in one go, with one by selected paths.
bool ArchiveExtractor::extractDirectory(const ProgressCallback &progress,
                                        const EntryFilter &filter, quint64 *excludedItems)
{
    QElapsedTimer timer;
    timer.start();
    qWarning() << "Bit7zWrapper::extractDirectory start" << "zip" << m_archive << "archiveBytes"
               << QFileInfo(m_archive).size() << "destination" << m_destination
               << "passwordProtected" << !m_password.isEmpty();
    qDebug() << "extractDirectory : " << m_archive << m_destination;
    SevenZipReader reader = makeReader();
    SevenZipError error;
    // A failed open is handled like a failed extraction: the second pass opens the archive again
    // with a fresh reader.
    if (!reader.open(&error))
        return directoryFailed(progress, filter, excludedItems, error);
    // No second pass here, because it would meet the same refused entry in the same listing.
    if (!validateAll(reader))
        return false;
    quint64 excluded = 0;
    const Step step = filter ? extractSelection(reader, progress, filter, &excluded, &error)
                             : extractWhole(reader, progress, &error);
    if (step == Step::Threw)
        return directoryFailed(progress, filter, excludedItems, error);
    // The flag is tested besides the step, since the callback may have asked to stop while 7-Zip
    // still finished its work, for example on the last progress report.
    if (step == Step::Failed || m_cancelled)
        return false;
    // Written only on success, here or at the end of workaround; a failed call leaves the caller's
    // value as it was.
    if (excludedItems)
        *excludedItems = excluded;
    // The totals are for the log only and cover the whole destination, including files that were
    // there before.
    const Bit7zWrapper::FsStats stats = Bit7zWrapper::collectFsStats(m_destination);
    qWarning() << "Bit7zWrapper::extractDirectory done" << "zip" << m_archive << "destination"
               << m_destination << "excludedItems" << excluded << "outputFiles" << stats.files
               << "outputBytes" << stats.bytes << "elapsedMs" << timer.elapsed();
    return true;
}

// Passes on the highest value seen so far. If the first pass got to 60 and the second starts at 5,
// the callback is given 60 again. The cancel flag is never cleared, so after one refusal the
// result stays false even if the callback later agrees. Without a callback the answer is true.
bool ArchiveExtractor::adapt(const ProgressCallback &progress, quint64 value)
{
    m_maxPercent = std::max(m_maxPercent, value);
    if (!progress)
        return true;
    if (!progress(m_maxPercent))
        m_cancelled = true;
    return !m_cancelled;
}

// An empty callback stays empty instead of becoming a wrapper around nothing. The returned
// function holds this, so it must not be kept beyond the extractor's lifetime.
ArchiveExtractor::ProgressCallback ArchiveExtractor::adaptor(const ProgressCallback &progress)
{
    if (!progress)
        return {};
    return [this, progress](quint64 value) { return adapt(progress, value); };
}

// Lets 7-Zip write the whole archive, then checks each file entry against the disk. Threw is
// returned only for the 7-Zip run; a file that is missing or has the wrong size gives Failed,
// which is not retried.
ArchiveExtractor::Step ArchiveExtractor::extractWhole(const SevenZipReader &reader,
                                                      const ProgressCallback &progress,
                                                      SevenZipError *error)
{
    if (!reader.extractAll(m_destination, Mode::Overwrite, adaptor(progress), error))
        return Step::Threw;
    quint64 files = 0;
    qint64 bytes = 0;
    for (const Entry &entry : reader.items()) {
        // Folder entries are neither checked nor counted here, unlike in verifyExtractedIndices.
        if (entry.isDirectory)
            continue;
        if (!verifyExtractedItem(entry, contextDirectory))
            return Step::Failed;
        ++files;
        bytes += entry.size;
    }
    qWarning() << "Bit7zWrapper::extractDirectory verified" << "destination" << m_destination
               << "files" << files << "bytes" << bytes;
    return Step::Done;
}

// Turns the filter into a list of indices, extracts those and verifies just them, so that files
// left out on purpose are not reported as missing.
ArchiveExtractor::Step ArchiveExtractor::extractSelection(const SevenZipReader &reader,
                                                          const ProgressCallback &progress,
                                                          const EntryFilter &filter,
                                                          quint64 *excluded,
                                                          SevenZipError *error)
{
    QList<quint32> indices;
    if (!collectExtractionIndices(reader, filter, &indices, excluded))
        return Step::Failed;
    // An empty archive, or one whose entries were all filtered out, still counts as success.
    // extractIndices would do nothing for an empty list, so the destination folder and the final
    // 100 percent have to be produced here.
    if (indices.isEmpty()) {
        const bool made = makeFolder(m_destination, "Bit7zWrapper::extractDirectory could not "
                                                    "create destination");
        // A callback that refuses the 100 turns the step into Failed.
        return made && adapt(progress, 100) ? Step::Done : Step::Failed;
    }
    if (!extractIndices(reader, indices, adaptor(progress), error))
        return Step::Threw;
    return verifyExtractedIndices(reader, indices, contextDirectory) ? Step::Done
                                                                     : Step::Failed;
}

// Logs the failure and decides whether a second pass is worth starting; its result becomes the
// result of extractDirectory.
bool ArchiveExtractor::directoryFailed(const ProgressCallback &progress,
                                       const EntryFilter &filter, quint64 *excludedItems,
                                       const SevenZipError &error)
{
    const QString message = error.message.isEmpty() ? QStringLiteral("Unknown exception")
                                                    : error.message;
    qCritical() << "Bit7zWrapper::extractDirectory error" << "zip" << m_archive
                << "destination" << m_destination << message;
    Bit7zWrapper::logBitException(contextDirectory, error);
    // A stop can arrive in two ways: the progress callback returned false, which sets the flag, or
    // the error itself reports a cancellation. Either way the second pass must not restart work
    // the caller has ended.
    if (m_cancelled || error.isCancelled()) {
        qWarning() << "Bit7zWrapper::extractDirectory cancelled" << "zip" << m_archive
                   << "destination" << m_destination;
        return false;
    }
    return workaround(progress, filter, excludedItems);
}

// One entry at a time; an entry 7-Zip cannot write itself goes through memory.
bool ArchiveExtractor::workaround(const ProgressCallback &progress, const EntryFilter &filter,
                                  quint64 *excludedItems)
{
    qWarning() << "Bit7zWrapper::extractDirectory trying workaround" << "zip" << m_archive
               << "destination" << m_destination;
    QElapsedTimer timer;
    timer.start();
    SevenZipReader reader = makeReader();
    SevenZipError error;
    QList<quint32> indices;
    quint64 excluded = 0;
    if (!reader.open(&error)) {
        qCritical() << "Bit7zWrapper::extractDirectory workaround failed" << "zip" << m_archive
                    << "destination" << m_destination << error.message;
        return false;
    }
    // This also validates every entry, which matters when the first pass failed in open and never
    // reached validateAll. The filter is asked again and excluded is counted afresh, so nothing is
    // added to the first pass's count.
    if (!collectExtractionIndices(reader, filter, &indices, &excluded))
        return false;
    if (indices.isEmpty()) {
        if (!makeFolder(m_destination, "Bit7zWrapper::extractDirectory workaround could not "
                                       "create destination")
            || !adapt(progress, 100))
            return false;
    }
    // Progress counts entries, not bytes, and is reported before the entry is extracted: with 8
    // entries the first report is 1 * 100 / 8 = 12 and the last is 100, sent before the eighth is
    // written. A cancel therefore takes effect between entries, and those already written stay on
    // disk.
    for (qsizetype done = 0; done < indices.size(); ++done) {
        if (progress && !adapt(progress, quint64(done + 1) * 100 / quint64(indices.size())))
            return false;
        if (!workaroundEntry(reader, indices.at(done)))
            return false;
    }
    // Checks all selected entries once more at the end, because a later entry may have replaced an
    // earlier one with the same path.
    if (!verifyExtractedIndices(reader, indices, contextDirectory))
        return false;
    if (excludedItems)
        *excludedItems = excluded;
    const Bit7zWrapper::FsStats stats = Bit7zWrapper::collectFsStats(m_destination);
    qWarning() << "Bit7zWrapper::extractDirectory workaround done" << "zip" << m_archive
               << "destination" << m_destination << "items" << indices.size() << "excludedItems"
               << excluded << "outputFiles" << stats.files << "outputBytes" << stats.bytes
               << "elapsedMs" << timer.elapsed();
    return true;
}

// Gives 7-Zip another try with this entry alone, and only if that fails writes the file from
// memory.
bool ArchiveExtractor::workaroundEntry(const SevenZipReader &reader, quint32 index)
{
    SevenZipError error;
    // The callback is left empty so that the run's own 0 to 100 does not mix with the percentage
    // counted over entries.
    if (extractIndices(reader, {index}, {}, &error))
        return true;
    // The index lies within the listing here: extractIndices fails only after it has selected a
    // file, and it skips indices beyond the end.
    const Entry &entry = reader.items().at(int(index));
    qDebug() << entry.path;
    qWarning() << "extractDirectory failed: " << error.message;
    QString target;
    // Needed for the target path, and it repeats the link test on the destination as it is now,
    // since the disk may have changed after the first validation.
    if (!validateEntryTarget(entry.path, &target))
        return false;
    if (entry.isDirectory)
        return makeFolder(target, "Bit7zWrapper::extractDirectory workaround could not create "
                                  "archive directory");
    // 7-Zip may have failed before it made the parent folders. mkpath also succeeds when they
    // already exist.
    if (!makeFolder(QFileInfo(target).absolutePath(), "Bit7zWrapper::extractDirectory "
                                                      "workaround could not create output "
                                                      "directory"))
        return false;
    return persistFromMemory(reader, entry, target);
}

// Holds the whole uncompressed entry in memory. The target is touched only after the extraction
// succeeded, because the second operand of the condition is not evaluated otherwise.
bool ArchiveExtractor::persistFromMemory(const SevenZipReader &reader, const Entry &entry,
                                         const QString &target)
{
    QByteArray data;
    SevenZipError error;
    if (reader.extractToMemory(entry.index, &data, &error)
        && CheckedSaveFile::replace(target, data)) {
        qDebug() << "workaround save" << target;
        return true;
    }
    qCritical() << "Bit7zWrapper::extractDirectory workaround could not persist extracted data"
                << target;
    return false;
}

// Extracts by name instead of index. The callback goes to the reader directly, without adapt, and
// there is no second pass on failure.
bool ArchiveExtractor::extractFile(const QString &entryName, const ProgressCallback &progress)
{
    QElapsedTimer timer;
    timer.start();
    qWarning() << "Bit7zWrapper::extractFile start" << "zip" << m_archive << "file" << entryName
               << "archiveBytes" << QFileInfo(m_archive).size() << "destination"
               << m_destination << "passwordProtected" << !m_password.isEmpty();
    qDebug() << "extractFile : " << m_archive << entryName << m_destination;
    SevenZipReader reader = makeReader();
    SevenZipError error;
    const bool opened = reader.open(&error);
    // The whole listing is validated although one name is wanted, so a single refused entry
    // elsewhere blocks the request.
    if (opened && !validateAll(reader))
        return false;
    // A failed open and a failed extraction share this branch; error holds the message of
    // whichever came last.
    if (!opened
        || !reader.extractMatching(entryName, m_destination, Mode::Overwrite, progress, &error)) {
        qCritical() << "Bit7zWrapper::extractFile error" << "zip" << m_archive << "file"
                    << entryName << "destination" << m_destination << error.message;
        return false;
    }
    if (!verifyRequestedEntry(reader, entryName))
        return false;
    qWarning() << "Bit7zWrapper::extractFile done" << "zip" << m_archive << "file" << entryName
               << "destination" << m_destination << "elapsedMs" << timer.elapsed();
    return true;
}

// Compares cleaned paths, so a request for "./a//b.txt" finds the entry "a/b.txt". All matching
// entries are checked: if two share the path but record different sizes, the single file on disk
// cannot satisfy both and the call fails. No match at all is a failure too.
bool ArchiveExtractor::verifyRequestedEntry(const SevenZipReader &reader,
                                            const QString &entryName) const
{
    const QString key = QDir::cleanPath(entryName);
    bool found = false;
    for (const Entry &entry : reader.items()) {
        if (QDir::cleanPath(entry.path) != key)
            continue;
        if (!verifyExtractedItem(entry, QStringLiteral("Bit7zWrapper::extractFile")))
            return false;
        found = true;
    }
    if (!found)
        qCritical() << "Bit7zWrapper::extractFile requested entry was not found" << entryName;
    return found;
}

// Indices are positions in the archive's listing. One that is out of range does not prevent the
// others from being extracted, but the verification afterwards makes the call fail.
bool ArchiveExtractor::extractFiles(const std::vector<quint32> &indices,
                                    const ProgressCallback &progress)
{
    QElapsedTimer timer;
    timer.start();
    qWarning() << "Bit7zWrapper::extractFiles start" << "zip" << m_archive << "itemCount"
               << indices.size() << "archiveBytes" << QFileInfo(m_archive).size()
               << "destination" << m_destination << "passwordProtected" << !m_password.isEmpty();
    qDebug().noquote() << "extractFile : " << m_archive << indexListText(indices)
                       << m_destination;
    SevenZipReader reader = makeReader();
    // Filled in beforehand because an empty selection never reaches open, and the log line below
    // then needs a reason to print.
    SevenZipError error = SevenZipError::make(
        SevenZipError::Refused, QStringLiteral("Cannot extract items: none selected"));
    const bool opened = !indices.empty() && reader.open(&error);
    // Both tests come before the first write, so an ambiguous selection leaves the destination
    // untouched.
    if (opened && (!validateAll(reader) || isAmbiguous(reader, indices)))
        return false;
    const QList<quint32> selection(indices.cbegin(), indices.cend());
    if (!opened || !extractIndices(reader, selection, progress, &error)) {
        qCritical() << "Bit7zWrapper::extractFiles error" << "zip" << m_archive << "destination"
                    << m_destination << error.message;
        return false;
    }
    if (!verifyExtractedIndices(reader, selection, QStringLiteral("Bit7zWrapper::extractFiles")))
        return false;
    const Bit7zWrapper::FsStats stats = Bit7zWrapper::collectFsStats(m_destination);
    qWarning() << "Bit7zWrapper::extractFiles done" << "zip" << m_archive << "destination"
               << m_destination << "outputFiles" << stats.files << "outputBytes" << stats.bytes
               << "elapsedMs" << timer.elapsed();
    return true;
}

// Folders are made here, so that 7-Zip never pulls in a folder's whole subtree.
bool ArchiveExtractor::extractIndices(const SevenZipReader &reader,
                                      const QList<quint32> &indices,
                                      const ProgressCallback &progress,
                                      SevenZipError *error) const
{
    QStringList paths;
    for (const quint32 index : indices) {
        if (index >= quint32(reader.items().size()))
            continue; // reported by the verification
        const Entry &entry = reader.items().at(int(index));
        QString target;
        // The result of mkpath is not looked at here; a folder that could not be made is found by
        // verifyExtractedIndices. For files, a path already in the list is not added again, so an
        // index given twice is passed to 7-Zip once.
        if (entry.isDirectory && validateEntryTarget(entry.path, &target))
            QDir().mkpath(target);
        else if (!entry.isDirectory && !paths.contains(entry.path))
            paths.append(entry.path);
    }
    // A selection of folders only leaves nothing for 7-Zip to do and counts as success.
    return paths.isEmpty()
           || reader.extractPaths(paths, m_destination, Mode::Overwrite, progress, error);
}

// Every entry is checked before anything is written.
bool ArchiveExtractor::validateAll(const SevenZipReader &reader) const
{
    // Stops at the first refused entry, so only that one is logged. An empty listing passes.
    const QList<Entry> &entries = reader.items();
    return std::all_of(entries.cbegin(), entries.cend(),
                       [this](const Entry &entry) { return validateEntry(entry); });
}

// Splits the listing into indices to extract and a count of excluded files. The filter returns
// true for what is to be left out and is not asked about folders. With a folder "a" and files
// "a/x" and "a/y", a filter matching "a/x" yields the folder and "a/y", and excluded becomes 1.
bool ArchiveExtractor::collectExtractionIndices(const SevenZipReader &reader,
                                                const EntryFilter &filter,
                                                QList<quint32> *indices, quint64 *excluded) const
{
    indices->clear();
    *excluded = 0;
    for (const Entry &entry : reader.items()) {
        // Comes before the filter: an entry with a refused path blocks the archive even if it
        // would have been excluded.
        if (!validateEntry(entry))
            return false;
        if (!entry.isDirectory && filter && filter(entry.path))
            ++*excluded;
        else
            indices->append(entry.index);
    }
    return true;
}

// 7-Zip selects by path: an index whose path another file shares cannot be
// extracted alone.
bool ArchiveExtractor::isAmbiguous(const SevenZipReader &reader,
                                   const std::vector<quint32> &indices) const
{
    const QList<Entry> &entries = reader.items();
    for (const quint32 index : indices) {
        // Indices out of range are left to the verification. Folders cannot be ambiguous, as
        // extractIndices creates them itself.
        if (index >= quint32(entries.size()) || entries.at(int(index)).isDirectory)
            continue;
        const QString &path = entries.at(int(index)).path;
        const auto sharing = std::count_if(entries.cbegin(), entries.cend(), [&path](auto &e) {
            return !e.isDirectory && e.path == path;
        });
        // The entry counts itself, so 1 is the normal result for a unique path.
        if (sharing > 1) {
            qCritical() << "Bit7zWrapper::extractFiles ambiguous archive entry" << path;
            return true;
        }
    }
    return false;
}

bool ArchiveExtractor::validateEntry(const Entry &entry) const
{
    QString target;
    if (!validateEntryTarget(entry.path, &target))
        return false;
    // A link is refused even when its own path is fine, because entries written later could pass
    // through it to another place.
    if (entry.isSymLink) {
        qCritical() << "Bit7zWrapper::extractDirectory archive entry is a link" << entry.path;
        return false;
    }
    return true;
}

// Maps an entry path to its absolute place below the destination: with "/data/out", the entry
// "a//b.txt" becomes "/data/out/a/b.txt". Use target only when the result is true, since it is
// already assigned before the last test.
bool ArchiveExtractor::validateEntryTarget(const QString &entryPath, QString *target) const
{
    // Must look at the raw path: cleanPath would fold "a/../b" into "b" and hide the parent part.
    if (hasParentPart(entryPath)) {
        qCritical() << "Bit7zWrapper::extractDirectory unsafe parent path component" << entryPath;
        return false;
    }
    const QString path = QDir::cleanPath(entryPath);
    // An entry such as "./" cleans to "." and would name the destination itself. The colon test
    // stops drive forms like "C:x", and also refuses names with a colon on systems that allow
    // them.
    if (path.isEmpty() || path == QLatin1String(".") || path == QLatin1String("..")
        || path.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(path)
        || path.contains(QLatin1Char(':'))) {
        qCritical() << "Bit7zWrapper::extractDirectory unsafe archive entry path" << entryPath;
        return false;
    }
    const QString root = base();
    // The closing slash makes the prefix comparison respect folder borders; without it
    // "/data/out2/x" would count as lying inside "/data/out".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    *target = QDir::cleanPath(prefix + path);
    // A link already in the destination would carry the entry elsewhere.
    bool linked = false;
    // Climbs from the target's parent towards the destination. For "/data/out/a/b/c.txt" it tests
    // "/data/out/a/b" and "/data/out/a", then stops at "/data/out", which lacks the prefix's
    // closing slash. The destination folder may thus be a link itself.
    for (QString at = QFileInfo(*target).path(); at.startsWith(prefix) && !linked;
         at = QFileInfo(at).path())
        linked = QFileInfo(at).isSymLink();
    if (!target->startsWith(prefix) || linked) {
        qCritical() << "Bit7zWrapper::extractDirectory archive entry escapes destination"
                    << entryPath << "destination" << root;
        return false;
    }
    return true;
}

// Checks existence, kind and size, but not content. The target is derived again, so a link that
// has meanwhile appeared among the parent folders also fails the check.
bool ArchiveExtractor::verifyExtractedItem(const Entry &entry, const QString &context) const
{
    QString target;
    if (!validateEntryTarget(entry.path, &target))
        return false;
    const QFileInfo output(target);
    if (entry.isDirectory) {
        if (output.isDir() && !output.isSymLink())
            return true;
        qCritical() << qPrintable(context) << "directory verification failed" << "entry"
                    << entry.path << "output" << target;
        return false;
    }
    // isFile and isDir look through links, hence the separate link test in both branches.
    const bool isFile = output.isFile() && !output.isSymLink();
    // -1 marks in the log that no regular file was found, as distinct from an empty file with 0
    // bytes.
    const qint64 actual = isFile ? output.size() : -1;
    if (isFile && actual >= 0 && actual == entry.size)
        return true;
    qCritical() << qPrintable(context) << "file verification failed" << "entry" << entry.path
                << "output" << target << "existsAsFile" << isFile << "expectedBytes"
                << entry.size << "actualBytes" << actual;
    return false;
}

// Turns the out-of-range indices that extractIndices skipped into a failure. Selected folders are
// checked as well, and an empty list passes. The context names the public operation in the log.
bool ArchiveExtractor::verifyExtractedIndices(const SevenZipReader &reader,
                                              const QList<quint32> &indices,
                                              const QString &context) const
{
    const qsizetype count = reader.items().size();
    for (const quint32 index : indices) {
        if (index >= quint32(count)) {
            qCritical() << qPrintable(context) << "archive item index is out of range" << index
                        << "items" << count;
            return false;
        }
        if (!verifyExtractedItem(reader.items().at(int(index)), context))
            return false;
    }
    return true;
}

// Succeeds for a folder that already exists and creates missing parents; the caller supplies the
// log text for a failure.
bool ArchiveExtractor::makeFolder(const QString &path, const char *failureLine) const
{
    if (QDir().mkpath(path))
        return true;
    qCritical() << failureLine << path;
    return false;
}

// Makes the path absolute and tidy but does not resolve links. A relative destination depends on
// the current directory, which therefore must stay the same from validation to verification.
QString ArchiveExtractor::base() const
{
    return QDir::cleanPath(QFileInfo(m_destination).absoluteFilePath());
}

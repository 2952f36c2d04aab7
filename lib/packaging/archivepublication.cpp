/*
 * Replaces files with finished candidates so that the previous files can be brought back.
 * publishCandidates checks and syncs the candidates, renames existing destinations to backups,
 * renames the candidates into place and fills a PublicationRecord. The caller keeps that record
 * and ends with either rollbackPublication or discardPublicationBackups; after the discard there
 * is nothing to go back to. For a process that died in between, restoreInterruptedPublication
 * finds a lone backup by its name and puts it back, and removeStalePublicationBackups clears old
 * ones once a good file stands.
 */
#include "packaging/archivepublication.h"

#include "foundation/filesystemutil.h"
#include "session/actionaudit.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString origin = QStringLiteral("program");

void logFailure(bool warningsOnly, const QString &label, const char *what,
                const QString &path)
{
    if (warningsOnly)
        qWarning().noquote() << label << what << path;
    else
        qCritical().noquote() << label << what << path;
}

// A dangling link still occupies the name, so it counts as present.
bool occupied(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

bool isNonEmptyRegularFile(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink() && info.size() > 0;
}

// Nothing is moved while the pairs are checked.
bool checkPairs(const PublicationPairs &pairs, const QString &label, bool warningsOnly)
{
    for (const auto &[candidate, destination] : pairs) {
        if (!isNonEmptyRegularFile(QFileInfo(candidate))) {
            logFailure(warningsOnly, label, "candidate is missing or empty", candidate);
            return false;
        }
        const QFileInfo target(destination);
        // A free name or a regular file is accepted; a folder or a link, even a dangling one, is
        // refused.
        if (occupied(target) && (!target.isFile() || target.isSymLink())) {
            logFailure(warningsOnly, label, "publication refused a non-file destination",
                       destination);
            return false;
        }
    }
    return true;
}

// Done before the first rename, so the content is on disk before a final name points to it.
bool syncCandidates(const PublicationPairs &pairs, const QString &label, bool warningsOnly)
{
    for (const auto &pair : pairs) {
        if (!FileSystemUtil::syncToDisk(pair.first)) {
            logFailure(warningsOnly, label, "candidate could not be synced to disk", pair.first);
            return false;
        }
    }
    return true;
}

// The renames themselves live in the folders' entries.
void syncDestinationFolders(const PublicationRecord &entries)
{
    for (const PublicationEntry &entry : entries) {
        const QString folder = QFileInfo(entry.destination).absolutePath();
        if (!FileSystemUtil::syncToDisk(folder))
            qWarning().noquote() << "Publication folder could not be synced to disk" << folder;
    }
}

// Sets movedAside entry by entry, so a failure halfway leaves flags that tell the rollback which
// files to bring back.
bool moveAside(PublicationRecord &entries, const QString &label, bool warningsOnly)
{
    for (PublicationEntry &entry : entries) {
        if (!occupied(QFileInfo(entry.destination)))
            continue;
        if (!QFile::rename(entry.destination, entry.backup)) {
            logFailure(warningsOnly, label, "could not move the previous file aside",
                       entry.destination);
            return false;
        }
        entry.movedAside = true;
    }
    return true;
}

bool publish(PublicationRecord &entries, const QString &label, bool warningsOnly)
{
    for (PublicationEntry &entry : entries) {
        // QFile::rename refuses an existing target, so nothing is overwritten.
        if (!QFile::rename(entry.candidate, entry.destination)) {
            logFailure(warningsOnly, label, "candidate could not be published", entry.candidate);
            return false;
        }
        entry.published = true;
    }
    return true;
}

// Removes the new file first, because the backup needs the free name. If the name is still taken,
// the backup stays where it is and its path is logged, rather than anything being overwritten.
bool undoEntry(const PublicationEntry &entry, const QString &label)
{
    bool undone = true;
    if (entry.published && occupied(QFileInfo(entry.destination))
        && !removeStorageArtifact(entry.destination,
                                  QStringLiteral("archive_publication_rollback"), false,
                                  origin)) {
        qCritical().noquote() << label << "rollback could not remove the newly published file"
                              << entry.destination;
        undone = false;
    }
    if (entry.movedAside
        && (occupied(QFileInfo(entry.destination))
            || !QFile::rename(entry.backup, entry.destination))) {
        qCritical().noquote() << label
                              << "rollback could not restore the previous file; it remains at"
                              << entry.backup;
        undone = false;
    }
    return undone;
}

} // namespace

bool publishCandidates(const PublicationPairs &pairs, const QString &label,
                       PublicationRecord *record, bool warningsOnly)
{
    if (!record) {
        logFailure(warningsOnly, label, "publication record is missing", QString());
        return false;
    }
    // Cleared first and filled only at the end: after a failure the caller's record is empty, and
    // the rollback has already been tried here.
    record->clear();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!checkPairs(pairs, label, warningsOnly) || !syncCandidates(pairs, label, warningsOnly))
        return false;
    PublicationRecord entries;
    // The pairs of one run share an identifier: acq.zip is moved to acq.zip.replaced- plus that
    // value, the form restoreInterruptedPublication searches for.
    for (const auto &[candidate, destination] : pairs)
        entries.append({candidate, destination,
                        destination + QStringLiteral(".replaced-") + uuid, false, false});
    // The old files are all moved before a new one is placed. If the second of two candidates
    // fails, the rollback restores the second old file, then removes the first new file and
    // restores its predecessor.
    if (!moveAside(entries, label, warningsOnly) || !publish(entries, label, warningsOnly)) {
        rollbackPublication(entries, label);
        return false;
    }
    // A failed folder sync gives only a warning, as the files are already in place.
    syncDestinationFolders(entries);
    *record = entries;
    return true;
}

bool restoreInterruptedPublication(const QString &destination, const QString &label)
{
    const QFileInfo target(destination);
    // A file in place means there is nothing to repair, even if backups lie beside it.
    if (occupied(target))
        return true;
    const QString prefix = target.fileName() + QStringLiteral(".replaced-");
    const QStringList backups = target.dir().entryList({prefix + QLatin1Char('*')},
                                                       QDir::Files | QDir::Hidden | QDir::System);
    if (backups.isEmpty())
        return true;
    const QString backup = target.dir().filePath(backups.first());
    // Only a single backup can be chosen without guessing; with two or more they all stay, their
    // names are logged and the result is false.
    if (backups.size() == 1 && !QFileInfo(backup).isSymLink()
        && QFile::rename(backup, destination)) {
        qWarning().noquote() << label << "restored the previous file of an interrupted publication"
                             << destination;
        return true;
    }
    qCritical().noquote() << label
                          << "could not restore the previous file of an interrupted publication; "
                             "it remains at"
                          << backups.join(QStringLiteral(", "));
    return false;
}

bool rollbackPublication(const PublicationRecord &record, const QString &label)
{
    bool undone = true;
    // undoEntry stands before the && so that it runs for each entry even after an earlier one
    // failed.
    for (auto entry = record.crbegin(); entry != record.crend(); ++entry)
        undone = undoEntry(*entry, label) && undone;
    return undone;
}

void discardPublicationBackups(const PublicationRecord &record, const QString &label)
{
    for (const PublicationEntry &entry : record) {
        // Without a previous file there is no backup to delete.
        if (!entry.movedAside)
            continue;
        if (!removeStorageArtifact(entry.backup,
                                   QStringLiteral("archive_publication_old_backup_cleanup"),
                                   false, origin))
            qWarning().noquote() << label << "previous-file backup could not be removed"
                                 << entry.backup;
    }
}

// Call this only once the file at destination is known to be good, since it deletes by name
// pattern, including backups left by other runs.
void removeStalePublicationBackups(const QString &destination, const QString &label)
{
    const QFileInfo target(destination);
    const QString pattern = target.fileName() + QStringLiteral(".replaced-*");
    const QFileInfoList backups = target.dir().entryInfoList(
        {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &backup : backups) {
        // A real folder is skipped with a warning; links are not skipped, whatever they point to.
        if (backup.isDir() && !backup.isSymLink()) {
            qWarning().noquote() << label << "left a folder named like a backup"
                                 << backup.absoluteFilePath();
            continue;
        }
        if (!removeStorageArtifact(backup.absoluteFilePath(),
                                   QStringLiteral("archive_publication_stale_backup_cleanup"),
                                   false, origin))
            qWarning().noquote() << label << "stale backup could not be removed"
                                 << backup.absoluteFilePath();
    }
}

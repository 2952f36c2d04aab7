/*
 * Puts a finished archive in the place of an earlier one while a backup keeps the earlier content
 * reachable. publishArchiveCandidate() first repairs what an interrupted run left, then renames
 * directly if the destination is free, or else backs up by hard link, falling back to moves when
 * linking fails. Backup names share one prefix, by which a later call finds them again.
 */
#include "cases/casepackage/archivecandidatepublication.h"

#include "session/actionaudit.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>

#include <unistd.h>

namespace {

// "A-1.zip" gives "A-1.zip.replaced-"; publishing appends a UUID and restoring searches with a
// wildcard, so both must use this same prefix.
QString backupPrefix(const QString &destination)
{
    return QFileInfo(destination).fileName() + QStringLiteral(".replaced-");
}

// QFileInfo::exists() follows links and is false for a dangling one, which still occupies the
// name; hence the second test.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// rename(2): replaces an existing file in one step, unlike QFile::rename.
bool renameOver(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Fails across volumes and on file systems without hard links, which is what selects
// publishByMoves().
bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void dropBackup(const QString &backup)
{
    if (!removeStorageArtifact(backup, QString::fromLatin1(Q_FUNC_INFO), false,
                               QStringLiteral("program")))
        qWarning().noquote() << "The previous archive backup could not be removed" << backup;
}

// On entry the destination and the backup are two names of one file. The rename takes over the
// first name, and the old content lives on under the second until it is dropped.
bool publishByLink(const QString &candidate, const QString &destination, const QString &backup)
{
    if (!renameOver(candidate, destination)) {
        // The earlier archive never left its name; only the extra link goes.
        dropBackup(backup);
        qCritical().noquote() << "Could not publish the replacement archive" << destination
                              << "previousArchiveRestored" << true;
        return false;
    }
    dropBackup(backup);
    return true;
}

// QFile::rename does not replace an existing file, so the destination must be vacated first.
// Between the two renames no file bears its name; if the process ends there, or moving back fails,
// the backup stays for restoreLoneArchiveBackup().
bool publishByMoves(const QString &candidate, const QString &destination, const QString &backup)
{
    if (!QFile::rename(destination, backup)) {
        qCritical().noquote()
            << "Could not move the previous archive before publishing its replacement"
            << destination;
        return false;
    }
    if (!QFile::rename(candidate, destination)) {
        const bool restored = QFile::rename(backup, destination);
        qCritical().noquote() << "Could not publish the replacement archive" << destination
                              << "previousArchiveRestored" << restored;
        return false;
    }
    dropBackup(backup);
    return true;
}

} // namespace

bool restoreLoneArchiveBackup(const QString &destination, const QString &backupFolder)
{
    if (exists(destination))
        return true;
    const QFileInfoList backups = QDir(backupFolder).entryInfoList(
        {backupPrefix(destination) + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    // No backup is the ordinary case of a first publication and is not logged.
    if (backups.size() != 1) {
        // Several candidates: which one was published last cannot be told.
        if (!backups.isEmpty())
            qCritical().noquote() << "Several archive backups stand for a missing destination"
                                  << destination;
        return false;
    }
    const QString backup = backups.first().absoluteFilePath();
    const bool restored = QFile::rename(backup, destination);
    qWarning().noquote() << "An interrupted archive publication left its previous archive aside"
                         << backup << "restored" << restored;
    return restored;
}

bool publishArchiveCandidate(const QString &candidate, const QString &destination,
                             const QString &backupFolder)
{
    // The result is ignored because a missing destination is fine here. Running this before the
    // candidate is checked brings the earlier archive back even if the candidate is then rejected.
    restoreLoneArchiveBackup(destination, backupFolder);
    const QFileInfo candidateInfo(candidate);
    if (!candidateInfo.isFile() || candidateInfo.size() <= 0)
        return false;
    if (!exists(destination))
        return QFile::rename(candidate, destination);
    // isFile() follows links, so a link to a regular file needs the separate test; folders are
    // refused too.
    if (!QFileInfo(destination).isFile() || QFileInfo(destination).isSymLink()) {
        qCritical().noquote() << "Archive publication refused a non-file destination"
                              << destination;
        return false;
    }
    if (!QDir().mkpath(backupFolder)) {
        qCritical().noquote() << "Could not create the archive backup directory" << backupFolder;
        return false;
    }
    const QString backup = QDir(backupFolder).filePath(
        backupPrefix(destination) + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (hardLink(destination, backup))
        return publishByLink(candidate, destination, backup);
    return publishByMoves(candidate, destination, backup);
}

#include "packaging/finalization/acquisitioncleanup.h"

#include "archive/bit7zwrapper.h"
#include "session/acquisition.h"
#include "session/actionaudit.h"
#include "archive/archiverecoveryreport.h"
#include "session/fileinfo.h"
#include "packaging/packagingfiles.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

namespace {

const QDir::Filters everyEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isLink(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

bool pathPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct CleanupCounts
{
    int removed = 0;
    int failures = 0;
    int unarchived = 0;
};

// The archive's entries relative to the acquisition folder. The strict
// packaging leaves evidence timestamp files out, so only what the archive
// holds may go; false when the archive cannot be listed.
bool listArchive(const QString &archive, QSet<QString> *entries)
{
    Bit7zWrapper wrapper(QString(), nullptr);
    const Bit7zWrapper::FileList list = wrapper.getFileList(archive);
    for (const auto &entry : list)
        entries->insert(QDir::cleanPath(QDir::fromNativeSeparators(entry.first)));
    return !entries->isEmpty();
}

// The live cookie and certificate databases with their journal companions.
QStringList protectedFiles(const Storage &storage)
{
    QStringList names;
    for (const QString &database :
         {storage.AcquisitionCookiesDbFile(), storage.AcquisitionCertificatesDbFile()}) {
        const QString path = cleanAbsolute(database);
        names << path << path + "-journal" << path + "-wal" << path + "-shm";
    }
    return names;
}

bool keptByName(const QString &path, const QStringList &protectedNames)
{
    if (protectedNames.contains(path))
        return true;
    for (const QString &suffix : {FileInfo::SummarySuffix, Storage::dbSuffix,
                                  BlockChain::RawFileSuffix}) {
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

CleanupCounts removeArchivedFiles(const Storage &storage, const QDir &root,
                                  const CleanupKeep &unarchived)
{
    QStringList files;
    collectFiles(root, QString(), true, isTemporaryDomainPath, files);
    const QStringList protectedNames = protectedFiles(storage);
    CleanupCounts counts;
    for (const QString &file : files) {
        if (keptByName(cleanAbsolute(file), protectedNames))
            continue;
        if (unarchived(file)) {
            qInfo() << "Acquisition cleanup kept a file the archive does not hold" << file;
            ++counts.unarchived;
        } else if (QFile::remove(file)) {
            ++counts.removed;
        } else {
            qWarning() << "Acquisition cleanup could not remove an archived source artifact"
                       << file;
            ++counts.failures;
        }
    }
    return counts;
}

CleanupKeep folderKeep(bool domainDataPresent)
{
    if (!domainDataPresent)
        return CleanupKeep();
    return [](const QString &relative) {
        return relative.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0
               || isTemporaryDomainPath(relative);
    };
}

void finishPreserved(QJsonObject audit, const QString &result)
{
    audit.insert(QStringLiteral("result"), result);
    writeActionAudit(QStringLiteral("acquisition_cleanup_finished"), audit);
}

void finishRemoval(QJsonObject audit, const CleanupCounts &counts, const Storage &storage)
{
    audit.insert(QStringLiteral("removedFiles"), counts.removed);
    audit.insert(QStringLiteral("fileFailures"), counts.failures);
    audit.insert(QStringLiteral("unarchivedFilesKept"), counts.unarchived);
    audit.insert(QStringLiteral("networkDirectoryRemaining"),
                 pathPresent(storage.ArtifactsNetworkDirecotry()));
    audit.insert(QStringLiteral("archivePresent"), pathPresent(storage.AcquisitionArchive()));
    audit.insert(QStringLiteral("databasePresent"), pathPresent(storage.AcquisitionDbFile()));
    writeActionAudit(QStringLiteral("acquisition_cleanup_finished"), audit);
}

} // namespace

void removeEmptyDirectories(const QDir &root, const QString &subPath, const CleanupKeep &keep)
{
    const QString start = subPath.isEmpty() ? root.absolutePath() : root.filePath(subPath);
    const QFileInfo startInfo(start);
    if (!startInfo.isDir() || isLink(startInfo))
        return;
    const QFileInfoList folders = QDir(start).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        const QString path = folder.absoluteFilePath();
        const QString relative = QDir::fromNativeSeparators(root.relativeFilePath(path));
        if (keep && keep(relative))
            continue;
        if (isLink(folder)) {
            qWarning() << "Acquisition cleanup preserved linked directory" << path;
            continue;
        }
        removeEmptyDirectories(root, relative, keep);
        if (QDir(path).isEmpty(everyEntry) && !QDir().rmdir(path))
            qWarning() << "Acquisition cleanup could not remove empty directory" << path;
    }
}

void removeNetworkArtifacts(const QString &path, const CleanupKeep &keepFile)
{
    const QFileInfo info(path);
    if (!pathPresent(path))
        return;
    if (!info.isDir() || isLink(info)) {
        qWarning() << "Acquisition cleanup preserved unsafe linked path" << path;
        return;
    }
    QStringList files;
    collectFiles(QDir(path), QString(), true, PackagingSkip(), files);
    for (const QString &file : files) {
        if (keepFile && keepFile(file))
            continue;
        if (!QFile::remove(file))
            qWarning() << "Acquisition cleanup could not remove archived network artifact" << file;
    }
    removeEmptyDirectories(QDir(path), QString(), CleanupKeep());
    if (QDir(path).isEmpty(everyEntry) && !QDir().rmdir(path))
        qWarning() << "Acquisition cleanup could not remove empty network artifact directory"
                   << path;
}

void Acquisition::eraseAcquisitionDir(Storage *storage)
{
    if (!storage || !storage->hasSafeAcquisitionFolder()) {
        qCritical().noquote() << "Acquisition cleanup refused unsafe acquisition folder"
                              << (storage ? storage->AcquisitionDirecotry() : QString());
        return;
    }
    const QDir root(storage->AcquisitionDirecotry());
    QJsonObject audit = identifiersFromPath(root.absolutePath());
    audit.insert(QStringLiteral("origin"), QStringLiteral("program"));
    audit.insert(QStringLiteral("reason"), QStringLiteral("validated_archive_source_cleanup"));
    writeActionAudit(QStringLiteral("acquisition_cleanup_started"), audit);
    if (QFileInfo::exists(root.filePath(acquisitionPackagingErrorsFileName()))) {
        qWarning() << "Acquisition cleanup preserved sources with a packaging issue report"
                   << root.absolutePath();
        finishPreserved(audit, QStringLiteral("preserved_recovery_sources"));
        return;
    }
    QSet<QString> archived;
    if (!listArchive(storage->AcquisitionArchive(), &archived)) {
        qWarning() << "Acquisition cleanup preserved sources because the archive content "
                      "could not be listed"
                   << storage->AcquisitionArchive();
        finishPreserved(audit, QStringLiteral("preserved_unlisted_archive"));
        return;
    }
    const bool domainDataPresent = pathPresent(root.filePath(QStringLiteral("temp/domain")));
    const CleanupKeep unarchived = [&root, &archived](const QString &file) {
        return !archived.contains(QDir::cleanPath(root.relativeFilePath(file)));
    };
    const CleanupCounts counts = removeArchivedFiles(*storage, root, unarchived);
    removeEmptyDirectories(root, QString(), folderKeep(domainDataPresent));
    removeNetworkArtifacts(storage->ArtifactsNetworkDirecotry(), unarchived);
    finishRemoval(audit, counts, *storage);
}

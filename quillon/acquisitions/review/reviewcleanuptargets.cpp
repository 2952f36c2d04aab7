/*
 * Decides what a review cleanup may delete, without deleting anything itself. The plan's folders
 * are first compared with their recorded canonical paths, then the acquisition is checked for
 * signs of packaging issues, and only after that is its folder walked, with addEntry sorting what
 * the walk finds. A single refused entry discards the whole collection, so the caller gets either
 * a complete list or one that is not ok. Package files join last, and only for a closed case.
 */
#include "acquisitions/review/reviewcleanuptargets.h"

#include "acquisitions/review/reviewcleanupplan.h"
#include "acquisitions/review/reviewpaths.h"

#include "archive/bit7zwrapper.h"
#include "session/fileinfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString PackagingErrorsFile = QStringLiteral("acquisition-packaging-errors.json");

bool rootsUnchanged(const ReviewCleanupPlan &plan)
{
    // A folder that has vanished since planning passes, as there is nothing left in it to remove.
    // A plain folder that has appeared where the plan recorded an empty canonical path differs
    // from that empty string and stops the cleanup.
    for (const auto &[path, canonical] : plan.roots) {
        const MountPoint mountPoint =
            path == plan.dataDirectory ? MountPoint::Allowed : MountPoint::Refused;
        const QFileInfo info(path);
        const bool linked = info.isSymLink()
            || (mountPoint == MountPoint::Refused && isLinkOrMountPoint(path));
        if (linked || (info.exists() && canonicalDirectory(path, mountPoint) != canonical)) {
            qCritical() << "Review cleanup root changed since capture" << path;
            return false;
        }
    }
    return true;
}

bool packagedWithIssues(const ReviewCleanupPlan &plan)
{
    if (QFileInfo::exists(plan.acquisitionDirectory + '/' + PackagingErrorsFile))
        return true;
    Bit7zWrapper archives{QString()};
    const Bit7zWrapper::FileList entries = archives.getFileList(plan.acquisitionArchive);
    // An empty listing gives no proof that the archive holds the sources, so it counts as an issue
    // and the folder is kept.
    if (entries.isEmpty())
        return true;
    for (const auto &entry : entries) {
        if (QDir::fromNativeSeparators(entry.first).compare(PackagingErrorsFile,
                                                            Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// What the acquisition folder holds between reviews.
bool isKeptFile(const QString &path, const ReviewCleanupPlan &plan)
{
    return path.endsWith(FileInfo::SummarySuffix, Qt::CaseInsensitive)
        || path.endsWith(Storage::dbSuffix, Qt::CaseInsensitive)
        || path.endsWith(BlockChain::RawFileSuffix, Qt::CaseInsensitive)
        || std::any_of(plan.timelineDatabases.cbegin(), plan.timelineDatabases.cend(),
                       [&path](const QString &database) {
                           return isDatabaseOrSidecar(path, database);
                       });
}

// False, with the critical line, for an entry that may not be followed.
bool addEntry(const QString &entry, const ReviewCleanupPlan &plan, ReviewCleanupTargets &targets)
{
    const QString path = normalizedPath(entry);
    if (!isPathUnder(path, plan.acquisitionDirectory)) {
        qCritical() << "Refusing acquisition review cleanup entry outside root" << entry;
        return false;
    }
    const QFileInfo info(path);
    // Links are tested before isDir(), which follows them: a link to a folder would otherwise be
    // listed as a directory. A link is listed for removal even when its name ends like a kept
    // file.
    if (info.isSymLink()) {
        targets.files.append(path);
    } else if (isLinkOrMountPoint(path)) {
        qCritical() << "Refusing linked acquisition review cleanup entry" << path;
        return false;
    } else if (info.isDir()) {
        targets.directories.append(path);
    } else if (isPathUnder(path, plan.networkDirectory) || !isKeptFile(path, plan)) {
        targets.files.append(path);
    }
    return true;
}

} // namespace

ReviewCleanupTargets collectReviewCleanupTargets(const ReviewCleanupPlan &plan)
{
    if (!plan.valid || !rootsUnchanged(plan))
        return {};
    if (packagedWithIssues(plan)) {
        qWarning() << "Review cleanup preserved acquisition sources with packaging issues"
                   << plan.acquisitionDirectory;
        // Ok with empty lists: the removal still runs and is audited, but finds nothing to delete
        // and reports success.
        return {true, plan.acquisitionDirectory, {}, {}, {}};
    }
    ReviewCleanupTargets targets;
    // Without FollowSymlinks the walk does not descend into linked folders. Hidden and System are
    // needed to see dot files and broken links, which would otherwise keep their folders from
    // becoming empty.
    QDirIterator entries(plan.acquisitionDirectory,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (!addEntry(entries.next(), plan, targets))
            return {};
    }
    if (plan.caseClosed)
        targets.packageFiles = {plan.caseArchive, plan.acquisitionReport, plan.acquisitionArchive};
    targets.ok = true;
    targets.acquisitionDirectory = plan.acquisitionDirectory;
    return targets;
}

#include "acquisitions/review/reviewcleanupplan.h"

#include "acquisitions/review/reviewpaths.h"

#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

bool climbs(const QString &path)
{
    return QDir::fromNativeSeparators(path).split('/', Qt::SkipEmptyParts).contains("..");
}

bool readPaths(const Storage &storage, ReviewCleanupPlan &plan)
{
    QString *const fields[] = {
        &plan.dataDirectory,        &plan.userDirectory,    &plan.caseDirectory,
        &plan.acquisitionDirectory, &plan.networkDirectory, &plan.caseArchive,
        &plan.acquisitionArchive,   &plan.acquisitionReport};
    const QString paths[] = {storage.DataDirecotry(),
                             storage.UserDirecotry(),
                             storage.CaseDirecotry(),
                             storage.AcquisitionDirecotry(),
                             storage.ArtifactsNetworkDirecotry(),
                             storage.CaseArchive(),
                             storage.AcquisitionArchive(),
                             storage.AcquisitionReport(QStringLiteral("pdf"))};
    const QStringList timelines = storage.TimelineDatabasesOfRuns();
    for (const QString &path : QStringList(std::begin(paths), std::end(paths)) + timelines) {
        if (climbs(path)) {
            qCritical() << "Refusing acquisition review cleanup path traversal";
            return false;
        }
    }
    for (int i = 0; i < 8; ++i)
        *fields[i] = normalizedPath(paths[i]);
    for (const QString &path : timelines)
        plan.timelineDatabases << normalizedPath(path);
    return true;
}

bool timelinesContained(const ReviewCleanupPlan &plan)
{
    return std::all_of(plan.timelineDatabases.cbegin(), plan.timelineDatabases.cend(),
                       [&plan](const QString &path) {
                           return isPathUnder(path, plan.acquisitionDirectory);
                       });
}

bool contained(const ReviewCleanupPlan &plan)
{
    const bool ok = isPathUnder(plan.userDirectory, plan.dataDirectory)
        && isPathUnder(plan.caseDirectory, plan.userDirectory)
        && isPathUnder(plan.acquisitionDirectory, plan.caseDirectory)
        && isPathUnder(plan.networkDirectory, plan.acquisitionDirectory)
        && timelinesContained(plan)
        && isPathUnder(plan.caseArchive, plan.userDirectory)
        && isPathUnder(plan.acquisitionArchive, plan.caseDirectory)
        && isPathUnder(plan.acquisitionReport, plan.caseDirectory);
    if (!ok) {
        qCritical() << "Refusing unsafe acquisition review cleanup paths" << plan.dataDirectory
                    << plan.userDirectory << plan.caseDirectory << plan.acquisitionDirectory
                    << plan.networkDirectory;
    }
    return ok;
}

bool realRoots(const ReviewCleanupPlan &plan)
{
    const QString data = canonicalDirectory(plan.dataDirectory, MountPoint::Allowed);
    const QString user = canonicalDirectory(plan.userDirectory);
    const QString caseFolder = canonicalDirectory(plan.caseDirectory);
    const QFileInfo acquisitionInfo(plan.acquisitionDirectory);
    const bool acquisitionExists = acquisitionInfo.exists() || acquisitionInfo.isSymLink();
    const QString acquisition = canonicalDirectory(plan.acquisitionDirectory);
    const bool refused = data.isEmpty() || user.isEmpty() || caseFolder.isEmpty()
        || isLinkOrMountPoint(plan.acquisitionDirectory)
        || (acquisitionExists && acquisition.isEmpty()) || !isPathUnder(user, data)
        || !isPathUnder(caseFolder, user)
        || (acquisitionExists && !isPathUnder(acquisition, caseFolder));
    if (refused) {
        qCritical() << "Refusing linked acquisition review cleanup roots" << plan.dataDirectory
                    << plan.userDirectory << plan.caseDirectory << plan.acquisitionDirectory;
        return false;
    }
    const QFileInfo networkInfo(plan.networkDirectory);
    const QString network = canonicalDirectory(plan.networkDirectory);
    if (isLinkOrMountPoint(plan.networkDirectory)
        || (networkInfo.exists() && (network.isEmpty() || !isPathUnder(network, acquisition)))) {
        qCritical() << "Refusing linked acquisition review network directory"
                    << plan.networkDirectory;
        return false;
    }
    return true;
}

} // namespace

ReviewCleanupPlan buildReviewCleanupPlan(const Storage *storage)
{
    ReviewCleanupPlan plan;
    if (!storage || !readPaths(*storage, plan) || !contained(plan) || !realRoots(plan))
        return ReviewCleanupPlan();
    plan.caseClosed = QFileInfo::exists(storage->CaseFinalArchive());
    for (const QString &root : {plan.dataDirectory, plan.userDirectory, plan.caseDirectory,
                                plan.acquisitionDirectory, plan.networkDirectory}) {
        const MountPoint mountPoint =
            root == plan.dataDirectory ? MountPoint::Allowed : MountPoint::Refused;
        plan.roots.append({root, canonicalDirectory(root, mountPoint)});
    }
    plan.valid = true;
    return plan;
}

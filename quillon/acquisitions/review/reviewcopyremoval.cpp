/*
 * Carries out a cleanup whose targets were already collected and checked, and frames it with a
 * started and a finished audit record. Failures are counted rather than thrown, and the count
 * decides whether the package copies are touched at all. Targets that are not ok end the run
 * before the first audit record.
 */
#include "acquisitions/review/reviewcopyremoval.h"

#include "acquisitions/review/reviewcleanupplan.h"
#include "acquisitions/review/reviewcleanuptargets.h"

#include "session/actionaudit.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString Reason = QStringLiteral("review_extracted_copy_cleanup");
const QString Origin = QStringLiteral("program");

bool present(const QString &path)
{
    // exists() follows links and is false for a broken one, so the link itself is asked for too.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

int removeFiles(const QStringList &files)
{
    int failures = 0;
    for (const QString &path : files) {
        // A file that is already gone is the wanted outcome and not a failure.
        if (!present(path))
            continue;
        QFile file(path);
        if (!file.remove()) {
            qWarning() << "Unable to remove acquisition review file" << path << file.errorString();
            ++failures;
        }
    }
    return failures;
}

// The deepest first; a folder that still holds something stays.
void removeEmptyDirectories(QStringList directories)
{
    // A child's path is longer than its parent's: "/a/b/c" (6) comes before "/a/b" (4), so the
    // parent can be empty by its turn.
    std::stable_sort(directories.begin(), directories.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // rmdir refuses a folder with content, which is expected where kept files lie, so its result
    // does not count as a failure.
    for (const QString &path : directories)
        QDir().rmdir(path);
}

int removePackageFiles(const QStringList &packageFiles)
{
    for (const QString &path : packageFiles) {
        // Stops at the first failure and leaves the later packages in place; the 1 marks a failure
        // and is not a total.
        if (present(path) && !removeStorageArtifact(path, Reason, false, Origin)) {
            qWarning() << "Unable to remove acquisition review temporary archive" << path;
            return 1;
        }
    }
    return 0;
}

} // namespace

bool removeReviewCopy(const ReviewCleanupTargets &targets)
{
    if (!targets.ok)
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    QJsonObject audit = identifiersFromPath(targets.acquisitionDirectory);
    audit.insert("origin", Origin);
    audit.insert("reason", Reason);
    audit.insert("files", int(targets.files.size()));
    audit.insert("externalArchives", int(targets.packageFiles.size()));
    writeActionAudit(QStringLiteral("acquisition_cleanup_started"), audit);

    int failures = removeFiles(targets.files);
    removeEmptyDirectories(targets.directories);
    if (failures == 0)
        failures = removePackageFiles(targets.packageFiles);

    const qint64 elapsedMs = elapsed.elapsed();
    qInfo() << "Acquisition review cleanup finished" << "directory" << targets.acquisitionDirectory
            << "elapsedMs" << elapsedMs << "failures" << failures;
    // The same object is extended, so the finished record repeats the identifiers and counts of
    // the started one.
    audit.insert("failures", failures);
    audit.insert("elapsedMs", elapsedMs);
    writeActionAudit(QStringLiteral("acquisition_cleanup_finished"), audit);
    return failures == 0;
}

bool reviewCleanupTask(const ReviewCleanupPlan &plan)
{
    const ReviewCleanupTargets targets = collectReviewCleanupTargets(plan);
    return targets.ok && removeReviewCopy(targets);
}

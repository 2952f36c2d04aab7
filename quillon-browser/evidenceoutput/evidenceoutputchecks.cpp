/*
 * Guards evidence files on both sides of their creation: one check refuses occupied target paths
 * beforehand, the other confirms afterwards that a file with content exists.
 */
#include "evidenceoutputchecks.h"
#include "evidenceoutputlog.h"

#include <QFileInfo>

namespace {

bool pathIsTaken(const QString &path)
{
    // exists() follows a link to its target and is false for a dangling one, hence the separate
    // link test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool requireCreatedEvidenceFile(const QString &path, const QString &label)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() > 0)
        return true;
    qCCritical(lcEvidenceOutput).noquote()
        << QStringLiteral("AcquisitionEvidence failed to create %1: %2").arg(label, path);
    return false;
}

bool refuseExistingOutputs(const QStringList &paths, QString *error)
{
    for (const QString &path : paths) {
        if (!path.isEmpty() && !pathIsTaken(path))
            continue;
        if (error) {
            *error = QStringLiteral("Evidence output already exists or its path is invalid; "
                                    "it will not be overwritten: %1")
                         .arg(path);
        }
        return false;
    }
    return true;
}

/*
 * Holds the file checks that the evidence output code shares: whether an output has content,
 * whether a path is free, and how many bytes a set of files takes. Paths are examined afresh on
 * every call, so an answer describes only that moment.
 */
#include "evidenceoutputchecks.h"
#include "evidenceoutputlog.h"

#include <QFile>
#include <QFileInfo>

namespace {

// exists() follows a symbolic link and is false for a dangling one, so the link itself is asked
// for as well.
bool pathIsTaken(const QString &path)
{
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
        // An empty path is refused like a taken one. The first refusal ends the check; an empty
        // list passes.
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

// isFile() follows links, so the separate link test is what keeps out a link to a file with
// content.
bool isNonEmptyRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() > 0;
}

bool removeLeavingNothing(const QString &path)
{
    // A free path counts as success without any removal. For a symbolic link the link goes and its
    // target stays; a directory cannot be removed this way and gives false.
    return !pathIsTaken(path) || QFile::remove(path);
}

// A path listed twice is counted twice.
qint64 totalFileBytes(const QStringList &files)
{
    qint64 bytes = 0;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.isFile())
            bytes += info.size();
    }
    return bytes;
}

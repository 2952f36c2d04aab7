/*
 * Publishes finished archives under their final name without overwriting anything. An archive is
 * built under a temporary name beside the final one, checked for content, tested by the archiver
 * and only then renamed. The functions build on each other: compressAndPublishArchive() supplies
 * the build step, buildAndPublishArchive() owns the temporary file and removes it on failure, and
 * publishEvidenceArchive() does the final move.
 */
#include "evidencearchivepublication.h"

#include "foundation/noreplacerename.h"
#include "evidenceoutputchecks.h"
#include "evidenceoutputlog.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// The order matters: the archiver is asked to test only a file that the build reported as written
// and that has content. The empty string is the password argument, matching the one
// compressAndPublishArchive() builds with.
bool buildTestedArchive(const QString &temporaryPath, Bit7zWrapper *archiver,
                        const ArchiveBuild &build)
{
    return build(temporaryPath) && isNonEmptyRegularFile(temporaryPath)
        && archiver->testArchive(temporaryPath, QString());
}

} // namespace

bool publishEvidenceArchive(const QString &candidatePath, const QString &finalPath,
                            QString *error)
{
    if (!isNonEmptyRegularFile(candidatePath)) {
        if (error)
            *error = QStringLiteral("Evidence archive candidate is missing or empty: %1")
                         .arg(candidatePath);
        return false;
    }
    // Checked ahead of the move to give a clear message. The path can still become taken between
    // this check and the move, so the move itself must also refuse to replace.
    if (!refuseExistingOutputs({finalPath}, error))
        return false;
    QString reason;
    if (renameWithoutReplacing(candidatePath, finalPath, &reason))
        return true;
    if (error)
        *error = QStringLiteral("Evidence archive publication failed: %1 (%2)")
                     .arg(finalPath, reason);
    return false;
}

bool publishEvidenceArchiveOrLog(const QString &candidatePath, const QString &finalPath)
{
    QString error;
    if (publishEvidenceArchive(candidatePath, finalPath, &error))
        return true;
    qCCritical(lcEvidenceOutput).noquote() << error;
    return false;
}

bool buildAndPublishArchive(const QString &finalPath, Bit7zWrapper *archiver,
                            const ArchiveBuild &build, bool *publicationRefused)
{
    // Cleared at the start, so that a failed build leaves it false and only a failed publication
    // sets it.
    if (publicationRefused)
        *publicationRefused = false;
    // "case.zip" becomes "case.zip.creating-" plus a UUID. Staying in the same folder keeps the
    // move a rename within one directory, and the UUID keeps parallel builds of the same archive
    // apart.
    const QString temporaryPath = finalPath + QStringLiteral(".creating-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!buildTestedArchive(temporaryPath, archiver, build)) {
        // A failed build may have left a partial file behind.
        QFile::remove(temporaryPath);
        return false;
    }
    if (publishEvidenceArchiveOrLog(temporaryPath, finalPath))
        return true;
    if (publicationRefused)
        *publicationRefused = true;
    QFile::remove(temporaryPath);
    return false;
}

bool compressAndPublishArchive(const QStringList &files, const QString &finalPath,
                               Bit7zWrapper *archiver,
                               const Bit7zWrapper::ProgressCallback &progress)
{
    bool refused = false;
    // Capturing by reference is sound because the build runs before this function returns.
    const ArchiveBuild build = [&](const QString &candidate) {
        return archiver->compressFiles(candidate, files, QString(), progress);
    };
    if (buildAndPublishArchive(finalPath, archiver, build, &refused))
        return true;
    // A failed build returns false without a line from here; this message is for a good archive
    // that found no free place.
    if (refused)
        qCCritical(lcEvidenceOutput).noquote()
            << "Could not publish newly compressed evidence package; existing output was preserved"
            << finalPath;
    return false;
}

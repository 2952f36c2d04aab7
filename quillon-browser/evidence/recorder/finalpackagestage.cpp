/*
 * Compresses the evidence into the final archive, with the optional timestamp files when that
 * works, and settles what depends on the result. The member list of the last attempt drives the
 * rest: it marks both manifests, decides which custody event is written and feeds the timing
 * records. A failed package or archive test ends the run before the evidence directory is touched,
 * while a custody event that cannot be written is only logged.
 */
#include "finalpackagestage.h"

#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/finalizationtimingrecords.h"
#include "evidence/output/evidencearchivepublication.h"
#include "evidence/output/evidenceoutputchecks.h"

#include "archive/bit7zwrapper.h"
#include "foundation/enums.h"
#include "session/storage.h"
#include "timestamping/timestampauthority.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

namespace {

// An empty list counts as not present: all_of alone is true for it, and a package without any
// evidence would then be attempted.
bool requiredFilesPresent(const QStringList &requiredMembers)
{
    return !requiredMembers.isEmpty()
        && std::all_of(requiredMembers.begin(), requiredMembers.end(), isNonEmptyRegularFile);
}

// The first attempt and the retry both publish to the same path, so only the member list tells
// which files the archive was made from.
bool packageAttempt(FinalizationRun &run, const QStringList &members)
{
    return compressAndPublishArchive(members, run.storage()->EvidenceFinalArchive(),
                                     run.archiver.get(), run.compressionProgress());
}

// Records the packaged FreeTSA timestamp; its failure does not stop the
// finalisation.
FreeTsaSettlement recordTimestampEvent(FinalizationRun &run, const QString &tsq)
{
    FreeTsaSettlement event;
    QElapsedTimer timer;
    timer.start();
    // Set before the call, so that a failed write can be told from an event that was never tried.
    // The time is taken in both cases.
    event.cocAttempted = true;
    event.cocPersisted = run.tryRecordEvidenceFile(
        tsq, Enums::EvidenceType::Summary,
        QCoreApplication::translate("AcquisitionEvidence", "Evidence timestamped"));
    event.cocNs = timer.nsecsElapsed();
    if (!event.cocPersisted)
        qCritical().noquote() << "Evidence timestamp was packaged, but its event could not be "
                                 "persisted; continuing finalization";
    return event;
}

// Why the evidence carries no RFC 3161 time-stamp, in plain words.
QString notStampedText(const TimestampStageOutcome &timestamps)
{
    const FreeTsaRunResult &run = timestamps.services.freeTsa;
    // The order of the checks picks the reason. A valid timestamp that still ends up here was lost
    // in packaging; after that, a validation that ran must have failed; otherwise the timing of
    // the run supplies the text.
    if (timestamps.timestampValid)
        return TimestampAuthority::notStampedText(QCoreApplication::translate(
            "AcquisitionEvidence", "the time-stamp files could not be packaged"));
    if (run.validationAttempted)
        return TimestampAuthority::notStampedText(QCoreApplication::translate(
            "AcquisitionEvidence", "the authority's answer did not verify"));
    return TimestampAuthority::notStampedText(run.timing);
}

// The custody says that, and why, an evidence asked to be time-stamped is
// not; its failure does not stop the finalisation.
void recordNotStamped(FinalizationRun &run, const TimestampStageOutcome &timestamps)
{
    const QString text = notStampedText(timestamps);
    qWarning().noquote() << "Evidence" << run.context().evidenceId << text;
    if (!run.tryRecordEvent(text))
        qCritical().noquote() << "The evidence's time-stamp event could not be persisted; "
                                 "continuing finalization";
}

bool holdsFreeTsaPair(const QStringList &packaged, const TimestampStageOutcome &timestamps)
{
    // Request and response must be two different members. If both paths were "a.tsq", one packaged
    // file would satisfy both contains calls, hence the inequality test.
    return !timestamps.tsq.isEmpty() && !timestamps.tsr.isEmpty()
        && timestamps.tsq != timestamps.tsr && packaged.contains(timestamps.tsq)
        && packaged.contains(timestamps.tsr);
}

// The measured time spans both attempts and the summing of the sizes. packageOk asks for more than
// a reported success: the archive must also be on disk as a regular file that is not empty.
FinalPackageFigures buildPackage(FinalizationRun &run, const TimestampStageOutcome &timestamps)
{
    QElapsedTimer timer;
    timer.start();
    FinalPackageFigures package;
    package.finalArchivePath = run.storage()->EvidenceFinalArchive();
    package.attempt = packageWithFallback(run, run.requiredMembers, timestamps.optionalMembers);
    if (package.attempt.requiredOnlyFallbackAttempted)
        qWarning() << "Final evidence package with optional timestamp artifacts failed; retried "
                      "with required evidence files only"
                   << "success" << package.attempt.requiredOnlyFallbackUsed;
    package.inputBytes = totalFileBytes(package.attempt.members);
    package.packageNs = timer.nsecsElapsed();
    package.packageOk =
        package.attempt.success && isNonEmptyRegularFile(package.finalArchivePath);
    return package;
}

bool archivesPassTests(FinalizationRun &run)
{
    // The working archive is tested first; when it fails, the final one is not tested any more.
    Bit7zWrapper *archiver = run.archiver.get();
    return archiver->testArchive(run.storage()->EvidenceArchive(), QString())
        && archiver->testArchive(run.storage()->EvidenceFinalArchive(), QString());
}

// The package and the working archive now hold everything in it. A link
// standing for the directory is not followed.
void removeEvidenceDirectory(const QString &directory)
{
    // exists() is false for a link whose target is gone, so the link test is needed to let such a
    // leftover reach the warning below.
    const QFileInfo info(directory);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isDir() && !info.isSymLink() && QDir(directory).removeRecursively())
        return;
    qWarning().noquote() << "The final evidence package was created, but the now-redundant "
                            "source directory could not be removed"
                         << directory;
}

} // namespace

PackageAttemptResult packageWithFallback(FinalizationRun &run, const QStringList &requiredMembers,
                                         const QStringList &optionalMembers)
{
    PackageAttemptResult result;
    result.members = requiredMembers + optionalMembers;
    // With a required file missing nothing is compressed: the result keeps the full list, no
    // success and an attempt count of 0.
    if (!requiredFilesPresent(requiredMembers))
        return result;
    ++result.compressionAttemptCount;
    result.success = packageAttempt(run, result.members);
    // Without optional members a retry would repeat the same list. The required files are looked
    // at again because they may have changed during the first attempt.
    if (result.success || optionalMembers.isEmpty() || !requiredFilesPresent(requiredMembers))
        return result;
    result.requiredOnlyFallbackAttempted = true;
    // With 3 required and 2 optional files, a failed first attempt leaves 3 members and a count of
    // 2, whether or not the retry succeeds.
    result.members = requiredMembers;
    ++result.compressionAttemptCount;
    result.success = packageAttempt(run, result.members);
    result.requiredOnlyFallbackUsed = result.success;
    return result;
}

bool runFinalPackageStage(FinalizationRun &run, TimestampStageOutcome &timestamps)
{
    run.setBusyText(QCoreApplication::translate("AcquisitionEvidence", "Compressing"));
    run.restartStageTimer();
    const FinalPackageFigures package = buildPackage(run, timestamps);
    // A failed package holds nothing, so the manifests are marked from an empty list and not from
    // the members that were merely prepared.
    const QStringList packaged = package.packageOk ? package.attempt.members : QStringList();
    timestamps.freeTsaManifest.markFinalPackage(packaged);
    timestamps.blockchainManifest.markFinalPackage(packaged);

    const bool freeTsaPackaged = package.packageOk && holdsFreeTsaPair(packaged, timestamps);
    FreeTsaSettlement event;
    // At most one of the two events is written, and none when the package failed. The second needs
    // realtime, so an evidence that never asked for a timestamp gets no notice.
    if (timestamps.timestampValid && freeTsaPackaged)
        event = recordTimestampEvent(run, timestamps.tsq);
    else if (timestamps.realtime && package.packageOk)
        recordNotStamped(run, timestamps);
    const FreeTsaSettlement freeTsa =
        settleFreeTsa(timestamps, package.packageOk, freeTsaPackaged, event);

    // Comes after the manifests are marked, since the records are built from the outcome as it
    // stands now.
    FinalizationTimingRecords records(run.context().evidenceId, timestamps);
    records.settle(freeTsa, package);
    records.logTimestampRecords();

    // The timestamp records are already logged here, so they exist for a failed package too. Each
    // way out of the function logs the final package record once.
    if (!package.packageOk) {
        records.logFinalPackage();
        run.fail(QStringLiteral("Final evidence package compression failed; component files were "
                                "preserved: %1")
                     .arg(package.finalArchivePath),
                 QCoreApplication::translate("AcquisitionEvidence",
                                             "Final package compression failed. Component files "
                                             "were preserved."));
        return false;
    }
    const QString evidenceDirectory = run.storage()->EvidenceDirectory();
    if (!archivesPassTests(run)) {
        records.logFinalPackage();
        run.fail(QStringLiteral("Evidence package validation failed; original evidence files "
                                "were preserved: %1")
                     .arg(evidenceDirectory),
                 QCoreApplication::translate("AcquisitionEvidence",
                                             "Package validation failed. Original evidence was "
                                             "preserved."));
        return false;
    }
    removeEvidenceDirectory(evidenceDirectory);
    records.measureCounterfactual(run.archiver.get(), run.storage()->TempDirectory());
    records.logFinalPackage();
    run.logStageTime(QStringLiteral("Finalize Time "));
    return true;
}

#include "timestampstage.h"

#include "evidence/recorder/finalizationrun.h"

#include "evidence/output/evidenceoutputchecks.h"

#include "process/startup/configuration.h"

#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/ts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

const QString DisabledByOption = QStringLiteral("disabled_by_acquisition_option");

// What the blockchain submission needs of the session, read once.
struct BlockchainPreflight
{
    BlockchainRequest request;
    bool mail = false;
};

QString disabledText(bool mail)
{
    return mail ? QCoreApplication::translate("AcquisitionEvidence",
                                              "Blockchain Timestamp of Evidence is disable for "
                                              "Mail acquisitions. Refer to Acquisition Timestamp.")
                : QCoreApplication::translate("AcquisitionEvidence",
                                              "Blockchain Timestamp of Evidence is disable for "
                                              "Bulk acquisitions. Refer to Acquisition Timestamp.");
}

void setPaths(TimestampStageOutcome &outcome, const QString &evidenceDirectory)
{
    outcome.summary = evidenceDirectory + FileInfo::SummarySuffix;
    outcome.tsq = outcome.summary + QStringLiteral(".tsq");
    outcome.tsr = outcome.summary + QStringLiteral(".tsr");
    outcome.tsqText = outcome.tsq + QStringLiteral("_text");
    outcome.tsqValidate = outcome.tsq + QStringLiteral("_validate");
    outcome.blockchainRaw = evidenceDirectory + BlockChain::RawFileSuffix;
}

BlockchainPreflight prepareBlockchain(FinalizationRun &run, const QString &evidenceDirectory,
                                      const TimestampStageOutcome &outcome)
{
    const QSharedPointer<SessionInfo> session = run.session();
    BlockchainPreflight preflight;
    preflight.mail = session->evidenceType() == Enums::EvidenceType::Mail;
    BlockchainRequest &request = preflight.request;
    request.blockChain = run.archiveInfo ? run.archiveInfo->blockChain() : nullptr;
    request.evidenceId = run.context().evidenceId;
    request.evidenceDirectory = evidenceDirectory;
    request.telemetry = run.telemetry();
    request.caseId = session->caseId();
    request.acquisitionId = session->acquisitionId();
    request.file = QFileInfo(outcome.summary);
    request.allowed = !preflight.mail && !run.configuration()->isBatch;
    request.disabledText = disabledText(preflight.mail);
    return preflight;
}

// Files of an earlier run must not pass for this run's timestamps.
void clearStaleArtifacts(const TimestampStageOutcome &outcome)
{
    if (!TS::discardTimestampArtifacts(outcome.tsq, outcome.tsr))
        qWarning().noquote() << "Realtime evidence timestamping is disabled, but stale FreeTSA "
                                "artifacts could not be removed"
                             << outcome.tsq << outcome.tsr;
    if (!removeLeavingNothing(outcome.blockchainRaw))
        qWarning().noquote() << "Realtime evidence timestamping is disabled, but a stale "
                                "blockchain artifact could not be removed"
                             << outcome.blockchainRaw;
}

void discardInvalidTimestamp(TimestampStageOutcome &outcome)
{
    if (!outcome.realtime || outcome.timestampValid)
        return;
    QElapsedTimer cleanup;
    cleanup.start();
    outcome.invalidArtifactCleanupAttempted = true;
    outcome.invalidArtifactCleanupSucceeded = TS::discardTimestampArtifacts(outcome.tsq,
                                                                            outcome.tsr);
    outcome.invalidArtifactCleanupNs = cleanup.nsecsElapsed();
    if (!outcome.invalidArtifactCleanupSucceeded)
        qWarning().noquote() << "Invalid FreeTSA timestamp artifacts could not be discarded"
                             << outcome.tsq << outcome.tsr;
}

void chooseBlockchainMember(TimestampStageOutcome &outcome)
{
    QElapsedTimer bookkeeping;
    bookkeeping.start();
    outcome.blockchainJoined = outcome.services.ran
                               && outcome.services.blockchain.timing.artifactWritten
                               && isNonEmptyRegularFile(outcome.blockchainRaw);
    if (outcome.blockchainJoined)
        outcome.optionalMembers.append(outcome.blockchainRaw);
    else if (outcome.realtime)
        qWarning().noquote() << "Blockchain timestamp artifact is unavailable; continuing final "
                                "package creation"
                             << outcome.blockchainRaw;
    outcome.blockchainManifest.add(outcome.blockchainRaw,
                                   outcome.services.ran
                                       && outcome.services.blockchain.timing.artifactCreatedThisRun,
                                   outcome.blockchainJoined);
    outcome.blockchainBookkeepingNs = bookkeeping.nsecsElapsed();
}

void chooseFreeTsaMembers(TimestampStageOutcome &outcome)
{
    QElapsedTimer bookkeeping;
    bookkeeping.start();
    const FreeTsaRunResult &freeTsa = outcome.services.freeTsa;
    const bool ran = outcome.services.ran;
    outcome.freeTsaJoined = ran && outcome.timestampValid && freeTsa.queryWritten
                            && freeTsa.responseWritten;
    const bool textJoined = outcome.freeTsaJoined && freeTsa.timing.textQueryCreated
                            && isNonEmptyRegularFile(outcome.tsqText);
    if (outcome.freeTsaJoined) {
        outcome.optionalMembers.append(outcome.tsq);
        if (textJoined)
            outcome.optionalMembers.append(outcome.tsqText);
        outcome.optionalMembers.append(outcome.tsr);
    }
    outcome.freeTsaManifest.add(outcome.tsq, ran, outcome.freeTsaJoined);
    outcome.freeTsaManifest.add(outcome.tsqText, ran, textJoined);
    outcome.freeTsaManifest.add(outcome.tsr, ran, outcome.freeTsaJoined);
    outcome.freeTsaManifest.add(outcome.tsqValidate, ran && outcome.validationAttempted, false);
    outcome.freeTsaBookkeepingNs = bookkeeping.nsecsElapsed();
}

QString freeTsaStatus(const TimestampStageOutcome &outcome)
{
    if (!outcome.realtime)
        return DisabledByOption;
    if (outcome.freeTsaException)
        return QStringLiteral("exception");
    if (outcome.timestampValid)
        return QStringLiteral("pending_final_package");
    if (outcome.validationAttempted)
        return QStringLiteral("validation_failed");
    return outcome.freeTsaRunStatus.isEmpty() ? QStringLiteral("invalid")
                                              : outcome.freeTsaRunStatus;
}

QString blockchainStatus(const QString &submission, bool mail, bool joined)
{
    if (submission == QLatin1String("disabled"))
        return mail ? QStringLiteral("disabled_mail") : QStringLiteral("disabled_batch");
    if (submission == QLatin1String("success") && !joined)
        return QStringLiteral("artifact_missing");
    return submission.isEmpty() ? QStringLiteral("unknown") : submission;
}

void settleStatuses(TimestampStageOutcome &outcome, bool mail)
{
    const FreeTsaRunResult &freeTsa = outcome.services.freeTsa;
    const BlockchainSubmissionTiming &chain = outcome.services.blockchain.timing;
    outcome.freeTsaRunStatus = freeTsa.timing.outcome;
    outcome.freeTsaStatus = freeTsaStatus(outcome);
    outcome.blockchainStatus = blockchainStatus(chain.outcome, mail, outcome.blockchainJoined);
    outcome.blockchainSuccess = chain.requested && chain.httpSucceeded && chain.responseAccepted
                                && outcome.blockchainJoined;
    outcome.blockchainCompleted = !outcome.realtime
                                  || (chain.requested && outcome.blockchainSuccess)
                                  || (!chain.requested && chain.artifactWritten);
}

// Without a run, both requests count as switched off by the acquisition.
void markServicesDisabled(TimestampServicesResult &services)
{
    services.freeTsa.timing.outcome = DisabledByOption;
    services.blockchain.timing.outcome = DisabledByOption;
}

} // namespace

TimestampStageOutcome runTimestampStage(FinalizationRun &run)
{
    TimestampStageOutcome outcome;
    outcome.realtime = run.configuration()->realtimeEvidenceTimestamp;
    QElapsedTimer stage;
    stage.start();
    if (outcome.realtime)
        run.setBusyText(QCoreApplication::translate("AcquisitionEvidence", "Timestamp..."));

    QElapsedTimer preflight;
    preflight.start();
    const QString evidenceDirectory = run.storage()->EvidenceDirectory();
    setPaths(outcome, evidenceDirectory);
    FreeTsaRequest freeTsa{outcome.summary, outcome.tsq, outcome.tsr, 0};
    outcome.freeTsaPreflightNs = outcome.realtime ? preflight.nsecsElapsed() : 0;

    preflight.restart();
    BlockchainPreflight chain = prepareBlockchain(run, evidenceDirectory, outcome);
    outcome.blockchainAllowed = chain.request.allowed;
    if (!outcome.realtime)
        clearStaleArtifacts(outcome);
    outcome.blockchainPreflightNs = outcome.realtime ? preflight.nsecsElapsed() : 0;

    const qint64 start = steadyNowNs();
    freeTsa.start = start;
    chain.request.start = start;
    outcome.services = runEvidenceTimestampServices(outcome.realtime, freeTsa, chain.request);
    if (outcome.realtime)
        outcome.parallelWindowNs = steadyNowNs() - start;
    if (!outcome.services.ran)
        markServicesDisabled(outcome.services);

    outcome.timestampValid = outcome.services.freeTsa.timestampValid;
    outcome.validationAttempted = outcome.services.freeTsa.validationAttempted;
    outcome.freeTsaException = outcome.services.freeTsa.exceptionRaised;
    discardInvalidTimestamp(outcome);
    chooseBlockchainMember(outcome);
    chooseFreeTsaMembers(outcome);
    settleStatuses(outcome, chain.mail);
    outcome.stageNs = outcome.realtime ? stage.nsecsElapsed() : 0;
    return outcome;
}

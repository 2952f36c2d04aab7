/*
 * Builds a timestamp stage outcome by hand, together with the files it speaks of, so that the
 * package stage can be tested without a timestamp service. The options choose between disabled,
 * successful and failed services, and the statuses, manifests and optional members are filled to
 * match. Files are written before the manifests are, since ProducedArtifactManifest::add() looks
 * at the disk.
 */
#pragma once

#include "evidence/recorder/timestampstageoutcome.h"

#include "testfiles.h"

#include <QString>

// Timestamp stage outcomes as the package stage receives them, with the
// timestamp files written by the test itself.
struct TimestampOutcomeOptions
{
    // The defaults describe a run where both services succeeded. With realtime false the other two
    // options have no effect.
    bool realtime = true;
    bool freeTsaValid = true;
    bool blockchainJoined = true;
};

// summary is the archive summary; blockchainRaw the receipt's path. Writes
// the files a run with these options leaves behind.
inline TimestampStageOutcome timestampOutcome(const QString &summary,
                                              const QString &blockchainRaw,
                                              const TimestampOutcomeOptions &options)
{
    TimestampStageOutcome outcome;
    outcome.realtime = options.realtime;
    outcome.summary = summary;
    outcome.tsq = summary + QStringLiteral(".tsq");
    outcome.tsr = summary + QStringLiteral(".tsr");
    outcome.tsqText = outcome.tsq + QStringLiteral("_text");
    outcome.tsqValidate = outcome.tsq + QStringLiteral("_validate");
    outcome.blockchainRaw = blockchainRaw;
    outcome.services.ran = options.realtime;
    // A disabled run returns before any file is written, with empty manifests and no optional
    // members; the blockchain part counts as completed because nothing is outstanding.
    if (!options.realtime) {
        outcome.freeTsaStatus = QStringLiteral("disabled_by_acquisition_option");
        outcome.blockchainStatus = QStringLiteral("disabled_by_acquisition_option");
        outcome.blockchainCompleted = true;
        return outcome;
    }
    outcome.validationAttempted = true;
    outcome.timestampValid = options.freeTsaValid;
    outcome.freeTsaRunStatus = QStringLiteral("response_written");
    outcome.services.freeTsa.timing.httpAttempted = true;
    outcome.services.freeTsa.timing.httpSucceeded = true;
    if (options.freeTsaValid) {
        putFile(outcome.tsq, QByteArray(59, 'q'));
        putFile(outcome.tsqText, "Version: 1\n");
        putFile(outcome.tsr, QByteArray(4000, 'r'));
        outcome.freeTsaJoined = true;
        outcome.freeTsaStatus = QStringLiteral("pending_final_package");
    } else {
        outcome.freeTsaStatus = QStringLiteral("validation_failed");
    }
    // When validation failed nothing was written above, so these calls leave entries for absent
    // files and count nothing, unless the caller put files there.
    for (const QString &path : {outcome.tsq, outcome.tsqText, outcome.tsr})
        outcome.freeTsaManifest.add(path, true, options.freeTsaValid);
    // This path is listed but not written here, and it is not offered to the package.
    outcome.freeTsaManifest.add(outcome.tsqValidate, true, false);

    BlockchainSubmissionTiming &blockchain = outcome.services.blockchain.timing;
    blockchain.requested = true;
    blockchain.httpAttempted = true;
    if (options.blockchainJoined) {
        putFile(blockchainRaw, "{\"receipt\":\"fixture\"}");
        blockchain.httpSucceeded = blockchain.responseAccepted = true;
        blockchain.artifactCreatedThisRun = blockchain.artifactWritten = true;
        outcome.blockchainJoined = outcome.blockchainSuccess = outcome.blockchainCompleted = true;
        outcome.blockchainStatus = QStringLiteral("success");
    } else {
        outcome.blockchainStatus = QStringLiteral("http_error");
    }
    outcome.blockchainManifest.add(blockchainRaw, options.blockchainJoined,
                                   options.blockchainJoined);

    // The receipt comes before the timestamp files; a service that did not join contributes no
    // member, so the list may be empty.
    if (outcome.blockchainJoined)
        outcome.optionalMembers.append(blockchainRaw);
    if (outcome.freeTsaJoined)
        outcome.optionalMembers << outcome.tsq << outcome.tsqText << outcome.tsr;
    return outcome;
}

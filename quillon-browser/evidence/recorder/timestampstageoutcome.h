#pragma once

#include "evidence/output/producedartifactmanifest.h"
#include "evidence/timestamps/evidencetimestampservices.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the timestamp stage leaves for the final package and its timing
// records. Durations in nanoseconds; 0 when real-time timestamping is off.
struct TimestampStageOutcome
{
    bool realtime = false;
    // Paths.
    QString summary;       // the archive summary
    QString tsq;           // summary + ".tsq"
    QString tsr;           // summary + ".tsr"
    QString tsqText;       // tsq + "_text"
    QString tsqValidate;   // tsq + "_validate"
    QString blockchainRaw; // evidence directory + BlockChain::RawFileSuffix
    // The timestamp files that may join the package, in package order.
    QStringList optionalMembers;
    bool blockchainJoined = false;
    bool freeTsaJoined = false;
    ProducedArtifactManifest freeTsaManifest;
    ProducedArtifactManifest blockchainManifest;
    // The services' own results (services.ran false without realtime).
    TimestampServicesResult services;
    // FreeTSA.
    bool timestampValid = false;
    bool validationAttempted = false;
    bool freeTsaException = false;
    QString freeTsaRunStatus; // the run's own status text
    QString freeTsaStatus;    // before packaging; the package stage settles it
    bool invalidArtifactCleanupAttempted = false;
    bool invalidArtifactCleanupSucceeded = true;
    qint64 invalidArtifactCleanupNs = 0;
    // Blockchain.
    bool blockchainAllowed = true;
    QString blockchainStatus;
    bool blockchainSuccess = false;
    bool blockchainCompleted = false;
    // Measurements.
    qint64 freeTsaPreflightNs = 0;
    qint64 blockchainPreflightNs = 0;
    qint64 parallelWindowNs = 0;
    qint64 freeTsaBookkeepingNs = 0;
    qint64 blockchainBookkeepingNs = 0;
    qint64 stageNs = 0; // the whole stage, to the end of bookkeeping
};

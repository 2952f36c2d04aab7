#pragma once

#include "timestamping/blockchainsubmissiontiming.h"
#include "timestamping/timestamprequesttiming.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

class BlockChain;
class Telemetry;

// The two timestamp services of an evidence summary, run in parallel: the
// RFC 3161 authority on a private one-thread pool, the blockchain service on
// the calling thread. Instants are steady-clock nanoseconds; durations signed
// 64-bit nanoseconds. Neither task lets an exception escape.

struct FreeTsaRequest
{
    QString file;
    QString queryPath;    // file + ".tsq"
    QString responsePath; // file + ".tsr"
    qint64 start = 0;     // the common start instant
};

struct BlockchainRequest
{
    BlockChain *blockChain = nullptr; // not owned; keeps the receipt data
    QString evidenceId;
    QString evidenceDirectory;
    Telemetry *telemetry = nullptr; // may be null
    QString caseId;
    QString acquisitionId;
    QFileInfo file;
    bool allowed = true;
    QString disabledText;
    qint64 start = 0;
};

struct FreeTsaRunResult
{
    TimestampRequestTiming timing;
    qint64 workerNs = 0;
    qint64 validationNs = 0;
    qint64 startOffsetNs = 0;
    qint64 completionOffsetNs = 0;
    bool queryWritten = false;
    bool responseWritten = false;
    bool validationAttempted = false;
    bool timestampValid = false;
    bool requestReturned = false;
    bool exceptionRaised = false;
};

struct BlockchainRunResult
{
    BlockchainSubmissionTiming timing;
    qint64 setupNs = 0;
    qint64 taskNs = 0;
    qint64 startOffsetNs = 0;
    qint64 completionOffsetNs = 0;
};

struct TimestampServicesResult
{
    FreeTsaRunResult freeTsa;       // only when ran
    BlockchainRunResult blockchain; // only when ran
    bool ran = false;
};

// The steady clock's now, in nanoseconds.
qint64 steadyNowNs();

// Both tasks when realtime, returning after both finished; nothing otherwise.
TimestampServicesResult runEvidenceTimestampServices(bool realtime,
                                                     const FreeTsaRequest &freeTsa,
                                                     const BlockchainRequest &blockchain);
FreeTsaRunResult runFreeTsaTask(const FreeTsaRequest &request);
BlockchainRunResult runBlockchainTask(const BlockchainRequest &request);

/*
 * Obtains two independent timestamps for evidence at the same time and returns their outcomes and
 * timings by value. The calling thread does the blockchain submission while a private pool thread
 * asks the authority, and both are joined before the combined result goes back. Each task passes
 * through measuredTask, which creates and clocks its result, and runGuarded, which turns an
 * exception into a false return, so a failure in one leaves the other running and keeps the fields
 * already filled in.
 */
#include "evidencetimestampservices.h"

#include "evidence/output/evidenceoutputchecks.h"

#include "foundation/enums.h"
#include "foundation/telemetry.h"
#include "session/hashinfo.h"
#include "timestamping/blockchain.h"
#include "timestamping/ts.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace {

const QString ExceptionStatus = QStringLiteral("exception");

// The query has been created when the request says so and the file holds it.
bool written(bool reported, const QString &path)
{
    // The file is looked at only after the request reported it, so a file that merely exists at
    // the path does not count.
    return reported && isNonEmptyRegularFile(path);
}

// Runs the task's steps; an exception becomes a critical line named after the
// worker and false.
template<typename Steps>
bool runGuarded(const char *worker, Steps steps)
{
    try {
        steps();
        return true;
    } catch (const std::exception &error) {
        qCritical().noquote() << worker << "timestamp worker failed with an exception:"
                              << QString::fromLocal8Bit(error.what());
    } catch (...) {
        qCritical().noquote() << worker << "timestamp worker failed with an unknown exception";
    }
    return false;
}

// A task's own duration and its start and end against the common start.
template<typename Result, typename Steps>
Result measuredTask(qint64 start, qint64 Result::*duration, Steps steps)
{
    // The steps fill this object by reference, so what they set before failing survives. They must
    // not throw themselves, or the result is lost; both callers wrap their work in runGuarded.
    // With start at 1000, a task that begins at 1200 and takes 500 gets a start offset of 200 and
    // a completion offset of about 700.
    Result result;
    result.startOffsetNs = steadyNowNs() - start;
    QElapsedTimer task;
    task.start();
    steps(result);
    result.*duration = task.nsecsElapsed();
    result.completionOffsetNs = steadyNowNs() - start;
    return result;
}

void requestTimestamp(const FreeTsaRequest &request, FreeTsaRunResult &result)
{
    result.timing = TS::doTSWithTiming(request.file, request.queryPath, request.responsePath);
    // Reached only when the request did not throw; runFreeTsaTask uses it to tell a failed request
    // from a failed validation.
    result.requestReturned = true;
    result.queryWritten = written(result.timing.queryCreated, request.queryPath);
    result.responseWritten = written(result.timing.responseWritten, request.responsePath);
    if (!result.queryWritten || !result.responseWritten || !result.timing.httpSucceeded)
        return;
    // Set before the call, so a validation that throws still counts as attempted, with
    // validationNs left at 0.
    result.validationAttempted = true;
    QElapsedTimer validation;
    validation.start();
    result.timestampValid = TS::validateTS(request.file, request.queryPath, request.responsePath);
    result.validationNs = validation.nsecsElapsed();
}

void submitToBlockchain(const BlockchainRequest &request, BlockchainRunResult &result)
{
    QElapsedTimer setup;
    setup.start();
    HashInfo hashes;
    hashes.load(request.file);
    const QString ids = QStringLiteral("caseID %1 acquisitionID %2 evidenceId %3")
                            .arg(request.caseId, request.acquisitionId, request.evidenceId);
    if (request.telemetry)
        request.telemetry->send(Enums::TelemetryActionTypes::NewEvidence,
                                QStringLiteral("%1 hashtotimestamp %2").arg(ids, hashes.sha2_256()),
                                QString(), true);
    // Covers hashing and the telemetry call, and is stored before the check below can throw.
    result.setupNs = setup.nsecsElapsed();
    // runGuarded catches this, so a null blockChain ends as the "exception" outcome instead of a
    // null dereference.
    if (!request.blockChain)
        throw std::invalid_argument("the evidence has no blockchain information");
    result.timing = request.blockChain->submitBlockchainWithTiming(
        request.evidenceId, hashes.sha2_256(), request.evidenceDirectory, request.file,
        request.telemetry, ids, request.allowed, request.disabledText);
}

} // namespace

qint64 steadyNowNs()
{
    // The steady clock's epoch is arbitrary, so only differences mean anything; a request's start
    // must come from this function too.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TimestampServicesResult runEvidenceTimestampServices(bool realtime,
                                                     const FreeTsaRequest &freeTsa,
                                                     const BlockchainRequest &blockchain)
{
    TimestampServicesResult result;
    if (!realtime)
        return result;
    // The authority's request must not wait for a slot of the global pool,
    // where the finalisation itself runs.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    // QtConcurrent::run stores its own copy of freeTsa for the worker. It has to start before the
    // blockchain task, which occupies this thread until it ends.
    QFuture<FreeTsaRunResult> freeTsaRun = QtConcurrent::run(&pool, runFreeTsaTask, freeTsa);
    result.blockchain = runBlockchainTask(blockchain);
    pool.waitForDone();
    result.freeTsa = freeTsaRun.result();
    result.ran = true;
    return result;
}

FreeTsaRunResult runFreeTsaTask(const FreeTsaRequest &request)
{
    return measuredTask<FreeTsaRunResult>(request.start, &FreeTsaRunResult::workerNs,
                                          [&request](FreeTsaRunResult &result) {
        if (!runGuarded("FreeTSA", [&] { requestTimestamp(request, result); })) {
            result.exceptionRaised = true;
            // Replaces the outcome even when the request itself succeeded and only the validation
            // threw.
            result.timing.outcome = ExceptionStatus;
            // Nothing is known about the files a request that never returned left.
            if (!result.requestReturned)
                result.timing.artifactCleanupSucceeded = false;
        }
        // Also reached after an exception or an incomplete request, as timestampValid starts out
        // false.
        if (!result.timestampValid)
            qWarning().noquote() << QStringLiteral(
                                        "Evidence timestamp could not be validated; continuing "
                                        "final package creation without invalid timestamp "
                                        "artifacts: %1")
                                        .arg(request.file);
    });
}

BlockchainRunResult runBlockchainTask(const BlockchainRequest &request)
{
    return measuredTask<BlockchainRunResult>(request.start, &BlockchainRunResult::taskNs,
                                             [&request](BlockchainRunResult &result) {
        if (!runGuarded("Blockchain", [&] { submitToBlockchain(request, result); }))
            result.timing.outcome = ExceptionStatus;
    });
}

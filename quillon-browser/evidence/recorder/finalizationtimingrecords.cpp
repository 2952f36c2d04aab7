/*
 * Turns the figures of the time-stamp stage and the final package into JSON timing records, and
 * measures what the package would cost without either time-stamp service. The constructor builds
 * the FreeTSA, blockchain and stage records with a custody time of zero. settle then overwrites
 * what depends on the custody event and the package, and builds the package record.
 * measureCounterfactual has to follow settle, because it compresses variants of the package's
 * member list and adds its result to the package record. The log methods write the records as they
 * stand when called.
 */
#include "finalizationtimingrecords.h"

#include "evidence/output/evidenceoutputchecks.h"
#include "evidence/timing/evidencetiming.h"
#include "evidence/timing/packagebenchmarktiming.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

// Shared by the FreeTSA settlement and the stage status, so both records use the same word when
// real-time time-stamping is off.
const QString Disabled = QStringLiteral("disabled_by_acquisition_option");

// The base that packageVariantOrder rotates, and the order in which the results are logged.
const std::array<PackageVariant, 4> FixedVariantOrder = {
    PackageVariant::AllFeatures, PackageVariant::WithoutFreeTsa, PackageVariant::WithoutBlockchain,
    PackageVariant::WithoutBoth};

// The enumerator's value is used directly as the place in the benchmark's variants, so each
// enumerator must remain a valid index there.
int indexOf(PackageVariant which)
{
    return static_cast<int>(which);
}

// logBenchmark repeats the three "without" names as literals, so a name changed here has to be
// changed there as well.
QString variantName(PackageVariant which)
{
    switch (which) {
    case PackageVariant::AllFeatures:
        return QStringLiteral("all_features");
    case PackageVariant::WithoutFreeTsa:
        return QStringLiteral("without_freetsa");
    case PackageVariant::WithoutBlockchain:
        return QStringLiteral("without_blockchain");
    case PackageVariant::WithoutBoth:
        return QStringLiteral("without_both");
    }
    return QString();
}

// Turns a negative difference into zero: 300 stays 300, while -300 becomes 0.
qint64 positive(qint64 nanoseconds)
{
    return std::max<qint64>(0, nanoseconds);
}

// Follows the option alone; whether the two tasks really ran at the same time is reported by the
// overlap members of the stage record.
QString executionMode(bool realtime)
{
    return realtime ? QStringLiteral("parallel") : QStringLiteral("skipped");
}

QJsonObject recordOf(const QString &evidenceId, const QString &feature, const QString &measurement)
{
    return QJsonObject{{QStringLiteral("evidenceId"), evidenceId},
                       {QStringLiteral("feature"), feature},
                       {QStringLiteral("phase"), QStringLiteral("terminal")},
                       {QStringLiteral("measurement"), measurement}};
}

// The members "freetsa" and "blockchain" share.
QJsonObject featureRecord(const QString &evidenceId, const QString &feature, bool realtime,
                          const QString &durationNesting)
{
    QJsonObject record =
        recordOf(evidenceId, feature, QStringLiteral("direct_feature_work"));
    record.insert(QStringLiteral("executionMode"), executionMode(realtime));
    record.insert(QStringLiteral("parallelGroup"), QStringLiteral("timestamp_services"));
    record.insert(QStringLiteral("durationNesting"), durationNesting);
    // The durations nest, for instance HTTP time lies within service time, so adding them up would
    // count the same time more than once.
    record.insert(QStringLiteral("componentsAdditive"), false);
    record.insert(QStringLiteral("packageCostIncluded"), false);
    // These two tell that the real-time option was on; whether a request went out is told by
    // httpAttempted.
    record.insert(QStringLiteral("attempted"), realtime);
    record.insert(QStringLiteral("featureInvoked"), realtime);
    return record;
}

// "elapsed" and "direct" carry the same figure. The savings are separate because work done while
// the other service was still running would not shorten the stage if it were left out.
void insertElapsed(QJsonObject &record, qint64 elapsedNs, qint64 savingsNs)
{
    insertTimingDuration(record, QStringLiteral("elapsed"), elapsedNs);
    insertTimingDuration(record, QStringLiteral("direct"), elapsedNs);
    insertTimingDuration(record, QStringLiteral("criticalPathSavings"), savingsNs);
}

// Preflight and task time go through insertTimingDuration under a bare name, while the offsets and
// the bookkeeping time are plain nanosecond numbers whose keys carry the unit.
void insertTaskTimes(QJsonObject &record, qint64 preflightNs, qint64 taskNs,
                     qint64 startOffsetNs, qint64 completionOffsetNs, qint64 bookkeepingNs)
{
    insertTimingDuration(record, QStringLiteral("preflight"), preflightNs);
    insertTimingDuration(record, QStringLiteral("parallelTask"), taskNs);
    record.insert(QStringLiteral("startOffsetNs"), startOffsetNs);
    record.insert(QStringLiteral("completionOffsetNs"), completionOffsetNs);
    record.insert(QStringLiteral("artifactBookkeepingNs"), bookkeepingNs);
}

void insertProduced(QJsonObject &record, const ProducedArtifactManifest &manifest)
{
    record.insert(QStringLiteral("artifactCount"), manifest.producedCount);
    record.insert(QStringLiteral("artifactBytes"), manifest.producedBytes);
}

QString timestampStageStatus(bool realtime, bool success)
{
    // Tested first, so a stage that was switched off is reported as disabled whatever success
    // says.
    if (!realtime)
        return Disabled;
    return success ? QStringLiteral("success") : QStringLiteral("complete_with_failures");
}

// The paths of candidates that the package members hold, in candidate order.
QStringList heldBy(const QStringList &members, const QStringList &candidates)
{
    // Empty and repeated paths are dropped. Candidates {a, "", a, b} with members {b, a} give {a,
    // b}.
    QStringList held;
    for (const QString &path : candidates) {
        if (!path.isEmpty() && members.contains(path) && !held.contains(path))
            held.append(path);
    }
    return held;
}

// The variants in the order of the evidence id, each with its sequence index.
void measureVariants(CounterfactualBenchmark &benchmark, Bit7zWrapper *archiver,
                     const QString &folder, const QString &evidenceId,
                     const PackageVariantFiles &files)
{
    // Two different places are kept for each variant: sequenceIndex is its turn in this run, while
    // the result is stored at its enumerator's index. If the order begins with WithoutBlockchain,
    // AllFeatures runs third and gets sequenceIndex 2, yet is still found through
    // indexOf(AllFeatures).
    const std::array<PackageVariant, 4> order = packageVariantOrder(evidenceId);
    for (size_t k = 0; k < order.size(); ++k) {
        PackageCompressionMeasurement measurement = measurePackageCompression(
            archiver, folder, variantName(order[k]), files.filesOf(order[k]));
        measurement.sequenceIndex = static_cast<qint32>(k);
        // Replaces the whole entry, including the name filled in before the measurement.
        benchmark.variants[indexOf(order[k])] = measurement;
    }
}

// The folder went with everything in it, including outputs the measurement
// itself could not delete.
void settleRemovedFolder(CounterfactualBenchmark &benchmark)
{
    for (PackageCompressionMeasurement &measurement : benchmark.variants) {
        measurement.temporaryOutputRemoved = true;
        // A variant whose output could not be deleted on its own may hold another status, which no
        // longer applies once the folder is gone. A variant that failed to compress keeps its
        // status.
        if (measurement.compressionSucceeded)
            measurement.status = QStringLiteral("success");
    }
}

} // namespace

// Combines the stage's outcome, the package result and the custody event into one status; the
// custody fields of event are passed on unchanged. The tests run from the earliest cause to the
// latest, so the first obstacle names the status: a valid time-stamp left out of a good package
// gives "omitted_from_final_package", even if its custody record failed too.
FreeTsaSettlement settleFreeTsa(const TimestampStageOutcome &timestamps, bool packageOk,
                                bool freeTsaPackaged, const FreeTsaSettlement &event)
{
    FreeTsaSettlement settled = event;
    // A valid time-stamp is not enough: it must also be in the package and its custody event must
    // be persisted.
    settled.success = timestamps.timestampValid && freeTsaPackaged && event.cocPersisted;
    if (!timestamps.realtime)
        settled.status = Disabled;
    else if (timestamps.freeTsaException)
        settled.status = QStringLiteral("exception");
    else if (timestamps.timestampValid) {
        if (!packageOk)
            settled.status = QStringLiteral("final_package_failed");
        else if (!freeTsaPackaged)
            settled.status = QStringLiteral("omitted_from_final_package");
        else if (event.cocAttempted && !event.cocPersisted)
            settled.status = QStringLiteral("coc_persistence_failed");
        else
            settled.status = QStringLiteral("success");
    } else if (timestamps.validationAttempted)
        settled.status = QStringLiteral("validation_failed");
    else
        settled.status = timestamps.freeTsaRunStatus;
    // The run status is taken over as it is and may be empty; this keeps the record from carrying
    // an empty status.
    if (settled.status.isEmpty())
        settled.status = QStringLiteral("invalid");
    return settled;
}

// Computes each service's own cost and how much sooner the stage would have ended without it. Both
// completion offsets must count from the same starting point, since they are compared and
// subtracted. cocNs is charged to FreeTSA alone.
TimestampFeatureCosts timestampFeatureCosts(const TimestampStageOutcome &timestamps, qint64 cocNs)
{
    const FreeTsaRunResult &freeTsa = timestamps.services.freeTsa;
    const BlockchainRunResult &blockchain = timestamps.services.blockchain;
    const qint64 cf = freeTsa.completionOffsetNs;
    const qint64 cb = blockchain.completionOffsetNs;

    TimestampFeatureCosts costs;
    // Service and validation time are not added separately, because the worker's time already
    // covers them.
    costs.freeTsaElapsedNs = freeTsa.workerNs + timestamps.invalidArtifactCleanupNs
        + timestamps.freeTsaPreflightNs + timestamps.freeTsaBookkeepingNs + cocNs;
    // Only the part of the FreeTSA task that outlasts the blockchain task is saved, plus the work
    // done outside the parallel window. With cf 900, cb 600, preflight 5, bookkeeping 3, no
    // cleanup and cocNs 40, the saving is 5 + 3 + 0 + 300 + 40 = 348.
    costs.freeTsaCriticalPathSavingsNs = timestamps.freeTsaPreflightNs
        + timestamps.freeTsaBookkeepingNs + timestamps.invalidArtifactCleanupNs
        + positive(cf - cb) + cocNs;
    costs.blockchainElapsedNs =
        timestamps.blockchainPreflightNs + blockchain.taskNs + timestamps.blockchainBookkeepingNs;
    // The mirror case: with cf 900 and cb 600 the difference is -300 and counts as 0, so leaving
    // out blockchain saves just its preflight and bookkeeping.
    costs.blockchainCriticalPathSavingsNs = timestamps.blockchainPreflightNs
        + timestamps.blockchainBookkeepingNs + positive(cb - cf);
    // From the later start to the earlier completion. Starts 10 and 20 with completions 900 and
    // 600 overlap for 600 - 20 = 580; if one task ended before the other began, the result is
    // negative and becomes 0.
    costs.parallelOverlapNs = positive(std::min(cf, cb)
                                       - std::max(freeTsa.startOffsetNs, blockchain.startOffsetNs));
    costs.parallelCriticalPathCompletionNs = std::max(cf, cb);
    // Includes the preflight, which the blockchain record also lists by itself, so the two must
    // not be added.
    costs.blockchainSetupNs = timestamps.blockchainPreflightNs + blockchain.setupNs;
    return costs;
}

// Rotates the fixed order by a start derived from the evidence id, so the variant that runs first
// differs between evidences and effects of running early or late do not fall on the same variant
// each time.
std::array<PackageVariant, 4> packageVariantOrder(const QString &evidenceId)
{
    // The fixed seed 0 keeps the start repeatable for the same id. A hash of 6 gives start 2, and
    // so WithoutBlockchain, WithoutBoth, AllFeatures, WithoutFreeTsa.
    const size_t start = qHash(evidenceId, 0) % 4;
    std::array<PackageVariant, 4> order;
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = FixedVariantOrder[(start + k) % 4];
    return order;
}

const PackageCompressionMeasurement &CounterfactualBenchmark::variant(PackageVariant which) const
{
    return variants[indexOf(which)];
}

// Looks at compression alone; a temporary output that could not be deleted does not make this
// false.
bool CounterfactualBenchmark::allMeasured() const
{
    return std::all_of(variants.begin(), variants.end(),
                       [](const PackageCompressionMeasurement &measurement) {
                           return measurement.compressionSucceeded;
                       });
}

QStringList PackageVariantFiles::excludedBy(PackageVariant which) const
{
    switch (which) {
    case PackageVariant::AllFeatures:
        return {};
    case PackageVariant::WithoutFreeTsa:
        return freeTsaFiles;
    case PackageVariant::WithoutBlockchain:
        return blockchainFiles;
    case PackageVariant::WithoutBoth:
        return freeTsaFiles + blockchainFiles;
    }
    return {};
}

// Keeps the members in package order, so a variant differs from the real package's list only by
// the files left out.
QStringList PackageVariantFiles::filesOf(PackageVariant which) const
{
    const QStringList excluded = excludedBy(which);
    QStringList files;
    for (const QString &member : members) {
        if (!excluded.contains(member))
            files.append(member);
    }
    return files;
}

// Compresses the package's files once per variant in a temporary folder, then removes the folder.
// The caller gets a named entry for each variant even when no folder could be made, with the
// reason in its status.
CounterfactualBenchmark runCounterfactualBenchmark(Bit7zWrapper *archiver, const QString &tempRoot,
                                                   const QString &evidenceId,
                                                   const PackageVariantFiles &files)
{
    CounterfactualBenchmark benchmark;
    // Named before anything can fail, so the early return below still yields entries that can be
    // told apart in the log.
    for (PackageVariant which : FixedVariantOrder)
        benchmark.variants[indexOf(which)].variantName = variantName(which);
    QElapsedTimer timer;
    timer.start();

    // An empty root would put the folder into the working directory.
    std::unique_ptr<QTemporaryDir> created;
    // mkpath also returns true when the directory already exists.
    if (!tempRoot.isEmpty() && QDir().mkpath(tempRoot)) {
        created = std::make_unique<QTemporaryDir>(
            QDir(tempRoot).filePath(QStringLiteral("evidence-package-timing-XXXXXX")));
        created->setAutoRemove(false); // its removal is measured below
    }
    // Covers both a root that is empty or could not be created, which leaves the pointer null, and
    // a folder that could not be made inside it.
    if (!created || !created->isValid()) {
        for (PackageCompressionMeasurement &measurement : benchmark.variants)
            measurement.status = QStringLiteral("temporary_directory_failed");
        benchmark.benchmarkNs = timer.nsecsElapsed();
        return benchmark;
    }
    QTemporaryDir &folder = *created;
    benchmark.temporaryDirectoryPath = folder.path();

    measureVariants(benchmark, archiver, folder.path(), evidenceId, files);
    // Removed explicitly rather than by the destructor, so that the outcome can be recorded and
    // the time falls within benchmarkNs.
    benchmark.temporaryDirectoryRemoved = folder.remove();
    // If the removal failed, the statuses set by the individual measurements stand.
    if (benchmark.temporaryDirectoryRemoved)
        settleRemovedFolder(benchmark);
    benchmark.benchmarkNs = timer.nsecsElapsed();
    return benchmark;
}

// The custody event is not known yet, so the costs are computed with 0 for it and the FreeTSA
// status is provisional. That status has to be set before buildFreeTsa, which writes it into the
// record.
FinalizationTimingRecords::FinalizationTimingRecords(const QString &evidenceId,
                                                     const TimestampStageOutcome &timestamps)
    : m_evidenceId(evidenceId),
      m_timestamps(timestamps),
      m_costs(timestampFeatureCosts(timestamps, 0))
{
    m_freeTsa.status = timestamps.freeTsaStatus;
    buildFreeTsa();
    buildBlockchain();
    buildTimestampStage();
}

// Fills in what the time-stamp stage has already fixed. Success, status, costs and custody members
// are left to settleFreeTsaRecord, which runs here with provisional values and again from settle.
void FinalizationTimingRecords::buildFreeTsa()
{
    const bool realtime = m_timestamps.realtime;
    const FreeTsaRunResult &run = m_timestamps.services.freeTsa;
    QJsonObject record = featureRecord(
        m_evidenceId, QStringLiteral("freetsa"), realtime,
        QStringLiteral("elapsed/direct includes preflight, service, validation, invalid artifact "
                       "cleanup, COC, and artifact bookkeeping; service includes query, text "
                       "query, HTTP, and response write"));
    // FreeTSA depends on the real-time option alone, so enabled and requested are the same here;
    // the blockchain record tells them apart.
    record.insert(QStringLiteral("enabled"), realtime);
    record.insert(QStringLiteral("requested"), realtime);
    record.insert(QStringLiteral("completed"), true);
    record.insert(QStringLiteral("skipped"), !realtime);
    record.insert(QStringLiteral("httpAttempted"), run.timing.httpAttempted);
    record.insert(QStringLiteral("httpSucceeded"), run.timing.httpSucceeded);
    insertTaskTimes(record, m_timestamps.freeTsaPreflightNs, run.workerNs, run.startOffsetNs,
                    run.completionOffsetNs, m_timestamps.freeTsaBookkeepingNs);
    insertTimingDuration(record, QStringLiteral("service"), run.timing.serviceNs);
    record.insert(QStringLiteral("queryNs"), run.timing.queryNs);
    record.insert(QStringLiteral("textQueryNs"), run.timing.textQueryNs);
    insertTimingDuration(record, QStringLiteral("http"), run.timing.httpNs);
    record.insert(QStringLiteral("responseWriteNs"), run.timing.responseWriteNs);
    insertTimingDuration(record, QStringLiteral("validation"), run.validationNs);
    record.insert(QStringLiteral("validationAttempted"), m_timestamps.validationAttempted);
    record.insert(QStringLiteral("timestampValid"), m_timestamps.timestampValid);
    record.insert(QStringLiteral("invalidArtifactCleanupAttempted"),
                  m_timestamps.invalidArtifactCleanupAttempted);
    record.insert(QStringLiteral("invalidArtifactCleanupSucceeded"),
                  m_timestamps.invalidArtifactCleanupSucceeded);
    insertTimingDuration(record, QStringLiteral("invalidArtifactCleanup"),
                         m_timestamps.invalidArtifactCleanupNs);
    insertProduced(record, m_timestamps.freeTsaManifest);
    m_freeTsaRecord = record;
    settleFreeTsaRecord(m_freeTsa);
}

// insert replaces the value of an existing key, so a second call updates the record instead of
// adding members. m_costs must be up to date beforehand, because the elapsed and savings figures
// are read from it.
void FinalizationTimingRecords::settleFreeTsaRecord(const FreeTsaSettlement &freeTsa)
{
    m_freeTsaRecord.insert(QStringLiteral("success"), freeTsa.success);
    m_freeTsaRecord.insert(QStringLiteral("status"), freeTsa.status);
    insertElapsed(m_freeTsaRecord, m_costs.freeTsaElapsedNs, m_costs.freeTsaCriticalPathSavingsNs);
    insertTimingDuration(m_freeTsaRecord, QStringLiteral("coc"), freeTsa.cocNs);
    m_freeTsaRecord.insert(QStringLiteral("cocAttempted"), freeTsa.cocAttempted);
    m_freeTsaRecord.insert(QStringLiteral("cocPersisted"), freeTsa.cocPersisted);
}

void FinalizationTimingRecords::buildBlockchain()
{
    const bool realtime = m_timestamps.realtime;
    const BlockchainRunResult &run = m_timestamps.services.blockchain;
    // Taken from the run's own timing, whereas the "requested" member below combines the real-time
    // option with blockchainAllowed. The record counts as skipped unless the option is on and the
    // run was requested.
    const bool enabled = run.timing.requested;
    QJsonObject record = featureRecord(
        m_evidenceId, QStringLiteral("blockchain"), realtime,
        QStringLiteral("elapsed/direct includes preflight, setup, service, and artifact "
                       "bookkeeping; service includes HTTP and response processing"));
    record.insert(QStringLiteral("enabled"), enabled);
    record.insert(QStringLiteral("requested"), realtime && m_timestamps.blockchainAllowed);
    record.insert(QStringLiteral("completed"), m_timestamps.blockchainCompleted);
    record.insert(QStringLiteral("skipped"), !(realtime && enabled));
    record.insert(QStringLiteral("httpAttempted"), run.timing.httpAttempted);
    record.insert(QStringLiteral("httpSucceeded"), run.timing.httpSucceeded);
    record.insert(QStringLiteral("responseAccepted"), run.timing.responseAccepted);
    record.insert(QStringLiteral("artifactCreatedThisRun"), run.timing.artifactCreatedThisRun);
    record.insert(QStringLiteral("artifactWritten"), run.timing.artifactWritten);
    record.insert(QStringLiteral("success"), m_timestamps.blockchainSuccess);
    record.insert(QStringLiteral("status"), m_timestamps.blockchainStatus);
    insertElapsed(record, m_costs.blockchainElapsedNs, m_costs.blockchainCriticalPathSavingsNs);
    insertTaskTimes(record, m_timestamps.blockchainPreflightNs, run.taskNs, run.startOffsetNs,
                    run.completionOffsetNs, m_timestamps.blockchainBookkeepingNs);
    // This figure already contains the preflight inserted above.
    insertTimingDuration(record, QStringLiteral("setup"), m_costs.blockchainSetupNs);
    insertTimingDuration(record, QStringLiteral("service"), run.timing.serviceNs);
    insertTimingDuration(record, QStringLiteral("http"), run.timing.httpNs);
    insertProduced(record, m_timestamps.blockchainManifest);
    m_blockchainRecord = record;
}

// Describes the two services as one stage. Its elapsed time is the measured stageNs and not the
// sum of both services, which would count their overlap twice.
void FinalizationTimingRecords::buildTimestampStage()
{
    const bool realtime = m_timestamps.realtime;
    const FreeTsaRunResult &freeTsa = m_timestamps.services.freeTsa;
    const BlockchainRunResult &blockchain = m_timestamps.services.blockchain;
    QJsonObject record = recordOf(m_evidenceId, QStringLiteral("timestamp_stage"),
                                  QStringLiteral("combined_timestamp_stage"));
    record.insert(QStringLiteral("completed"), true);
    record.insert(QStringLiteral("skipped"), !realtime);
    record.insert(QStringLiteral("executionMode"), executionMode(realtime));
    record.insert(QStringLiteral("parallelExecution"), realtime);
    insertTimingDuration(record, QStringLiteral("freeTsaPreflight"),
                         m_timestamps.freeTsaPreflightNs);
    insertTimingDuration(record, QStringLiteral("blockchainPreflight"),
                         m_timestamps.blockchainPreflightNs);
    // Observed overlap is separate from parallelExecution: the tasks may be started in parallel
    // and still not overlap, and then this is false.
    record.insert(QStringLiteral("parallelOverlapObserved"), m_costs.parallelOverlapNs > 0);
    insertTimingDuration(record, QStringLiteral("parallelOverlap"), m_costs.parallelOverlapNs);
    insertTimingDuration(record, QStringLiteral("parallelWindow"), m_timestamps.parallelWindowNs);
    insertTimingDuration(record, QStringLiteral("parallelCriticalPathCompletion"),
                         m_costs.parallelCriticalPathCompletionNs);
    record.insert(QStringLiteral("freeTsaStartOffsetNs"), freeTsa.startOffsetNs);
    record.insert(QStringLiteral("freeTsaCompletionOffsetNs"), freeTsa.completionOffsetNs);
    record.insert(QStringLiteral("blockchainStartOffsetNs"), blockchain.startOffsetNs);
    record.insert(QStringLiteral("blockchainCompletionOffsetNs"), blockchain.completionOffsetNs);
    insertTimingDuration(record, QStringLiteral("elapsed"), m_timestamps.stageNs);
    m_timestampStageRecord = record;
    settleTimestampStageRecord();
}

void FinalizationTimingRecords::settleTimestampStageRecord()
{
    const bool realtime = m_timestamps.realtime;
    // A stage that was switched off counts as successful. Otherwise FreeTSA must have succeeded,
    // while blockchain only has to be completed. Until settle has run, m_freeTsa holds the
    // provisional values, and so does this result.
    const bool success = !realtime || (m_freeTsa.success && m_timestamps.blockchainCompleted);
    m_timestampStageRecord.insert(QStringLiteral("success"), success);
    m_timestampStageRecord.insert(QStringLiteral("status"),
                                  timestampStageStatus(realtime, success));
}

// Brings the records up to date once the package and the custody event are done. The three members
// are assigned first because the calls below read them. The time-stamp costs are recomputed with
// the real custody time: a cocNs of 40 raises FreeTSA's elapsed time and savings by 40 each. The
// blockchain costs do not depend on it, so those members are not rewritten.
void FinalizationTimingRecords::settle(const FreeTsaSettlement &freeTsa,
                                       const FinalPackageFigures &package)
{
    m_freeTsa = freeTsa;
    m_package = package;
    m_costs = timestampFeatureCosts(m_timestamps, freeTsa.cocNs);
    settleFreeTsaRecord(freeTsa);
    settleTimestampStageRecord();
    addPackageMembers(m_freeTsaRecord, m_timestamps.freeTsaManifest);
    addPackageMembers(m_blockchainRecord, m_timestamps.blockchainManifest);
    buildFinalPackage();
}

// Reads m_package, so settle must have stored it first.
void FinalizationTimingRecords::addPackageMembers(QJsonObject &record,
                                                  const ProducedArtifactManifest &manifest) const
{
    record.insert(QStringLiteral("packagedArtifactCount"), manifest.packagedCount);
    record.insert(QStringLiteral("packagedArtifactBytes"), manifest.packagedBytes);
    record.insert(QStringLiteral("artifacts"), manifest.entries);
    record.insert(QStringLiteral("finalPackageSucceeded"), m_package.packageOk);
    record.insert(QStringLiteral("requiredOnlyFallbackAttempted"),
                  m_package.attempt.requiredOnlyFallbackAttempted);
    // Needs both a fallback that was used and a service that had produced something; with a
    // producedCount of 0 there was nothing to exclude and the member is false.
    record.insert(QStringLiteral("excludedByRequiredOnlyFallback"),
                  m_package.attempt.requiredOnlyFallbackUsed && manifest.producedCount > 0);
}

void FinalizationTimingRecords::buildFinalPackage()
{
    const PackageAttemptResult &attempt = m_package.attempt;
    QJsonObject record = recordOf(m_evidenceId, QStringLiteral("final_package"),
                                  QStringLiteral("actual_package"));
    record.insert(QStringLiteral("success"), m_package.packageOk);
    record.insert(QStringLiteral("status"), m_package.packageOk
                                                ? QStringLiteral("success")
                                                : QStringLiteral("compression_failed"));
    record.insert(QStringLiteral("finalArchivePath"), m_package.finalArchivePath);
    insertTimingDuration(record, QStringLiteral("elapsed"), m_package.packageNs);
    record.insert(QStringLiteral("inputFileCount"), static_cast<qint32>(attempt.members.size()));
    record.insert(QStringLiteral("inputBytes"), m_package.inputBytes);
    // The size is looked up when settle runs, so the archive has to be at its final path by then.
    record.insert(QStringLiteral("outputBytes"), totalFileBytes({m_package.finalArchivePath}));
    // Timestamp files count only in a full package that was built.
    const bool counted = m_package.packageOk && !attempt.requiredOnlyFallbackAttempted;
    const ProducedArtifactManifest &freeTsa = m_timestamps.freeTsaManifest;
    const ProducedArtifactManifest &blockchain = m_timestamps.blockchainManifest;
    record.insert(QStringLiteral("freeTsaArtifactCount"), counted ? freeTsa.packagedCount : 0);
    record.insert(QStringLiteral("freeTsaArtifactBytes"), counted ? freeTsa.packagedBytes : 0);
    record.insert(QStringLiteral("blockchainArtifactCount"),
                  counted ? blockchain.packagedCount : 0);
    record.insert(QStringLiteral("blockchainArtifactBytes"),
                  counted ? blockchain.packagedBytes : 0);
    // A starting value that measureCounterfactual overwrites once the variants have been measured.
    record.insert(QStringLiteral("counterfactualPackageMeasured"), false);
    record.insert(QStringLiteral("compressionAttemptCount"), attempt.compressionAttemptCount);
    record.insert(QStringLiteral("requiredOnlyFallbackAttempted"),
                  attempt.requiredOnlyFallbackAttempted);
    record.insert(QStringLiteral("requiredOnlyFallbackUsed"), attempt.requiredOnlyFallbackUsed);
    // These two cases are the ones in which measureCounterfactual returns without measuring, so
    // the conditions must stay in step with its first test. In any other case the record has no
    // counterfactualStatus.
    if (!m_timestamps.realtime)
        record.insert(QStringLiteral("counterfactualStatus"),
                      QStringLiteral("skipped_timestamp_disabled"));
    else if (attempt.requiredOnlyFallbackUsed)
        record.insert(QStringLiteral("counterfactualStatus"),
                      QStringLiteral("skipped_required_only_fallback"));
    m_finalPackageRecord = record;
}

void FinalizationTimingRecords::logTimestampRecords() const
{
    logEvidenceTiming(m_freeTsaRecord);
    logEvidenceTiming(m_blockchainRecord);
    logEvidenceTiming(m_timestampStageRecord);
}

// Only files that are really in the package are listed for a service, since leaving out a file
// that was never packed would change nothing. The member list comes from settle; before that call
// there are no package members to match.
PackageVariantFiles FinalizationTimingRecords::variantFiles() const
{
    PackageVariantFiles files;
    files.members = m_package.attempt.members;
    files.freeTsaFiles = heldBy(files.members, {m_timestamps.tsq, m_timestamps.tsqText,
                                                m_timestamps.tsr});
    // Without a joined blockchain result its list stays empty, and WithoutBlockchain then
    // compresses the same files as AllFeatures.
    if (m_timestamps.blockchainJoined)
        files.blockchainFiles = heldBy(files.members, {m_timestamps.blockchainRaw});
    return files;
}

// Runs the variants, logs them and adds the outcome to the package record. logFinalPackage has to
// come afterwards for the logged record to contain these members.
void FinalizationTimingRecords::measureCounterfactual(Bit7zWrapper *archiver,
                                                      const QString &tempRoot)
{
    if (!m_timestamps.realtime || m_package.attempt.requiredOnlyFallbackUsed)
        return; // the record already says why
    const PackageVariantFiles files = variantFiles();
    const CounterfactualBenchmark benchmark =
        runCounterfactualBenchmark(archiver, tempRoot, m_evidenceId, files);
    logBenchmark(benchmark, files);
    // True only if every variant was compressed; the time and the folder's fate are recorded in
    // either case.
    m_finalPackageRecord.insert(QStringLiteral("counterfactualPackageMeasured"),
                                benchmark.allMeasured());
    insertTimingDuration(m_finalPackageRecord, QStringLiteral("counterfactualBenchmark"),
                         benchmark.benchmarkNs);
    m_finalPackageRecord.insert(QStringLiteral("temporaryDirectoryPath"),
                                benchmark.temporaryDirectoryPath);
    m_finalPackageRecord.insert(QStringLiteral("temporaryDirectoryRemoved"),
                                benchmark.temporaryDirectoryRemoved);
}

// Logs each variant by itself, then compares three of them with the all-features package: without
// FreeTSA, without blockchain and without both. Each comparison gets the time figures, the
// assumption behind them, the files left out of the package and the paths the service produced,
// which can be more than were packed.
void FinalizationTimingRecords::logBenchmark(const CounterfactualBenchmark &benchmark,
                                             const PackageVariantFiles &files) const
{
    // Logged in the fixed order, not in the order of measurement; the latter is kept in
    // sequenceIndex.
    for (PackageVariant which : FixedVariantOrder)
        logPackageVariantTiming(m_evidenceId, benchmark.variant(which), files.excludedBy(which));

    const PackageCompressionMeasurement &reference =
        benchmark.variant(PackageVariant::AllFeatures);
    const ProducedArtifactManifest &freeTsa = m_timestamps.freeTsaManifest;
    const ProducedArtifactManifest &blockchain = m_timestamps.blockchainManifest;
    logFeatureCounterfactual(
        m_evidenceId, reference, QStringLiteral("freetsa"), QStringLiteral("without_freetsa"),
        m_costs.freeTsaElapsedNs, m_costs.freeTsaCriticalPathSavingsNs,
        QStringLiteral("the blockchain branch is assumed unchanged; only FreeTSA preflight, "
                       "critical-path delay, COC, and artifact bookkeeping are removed"),
        benchmark.variant(PackageVariant::WithoutFreeTsa), files.freeTsaFiles,
        freeTsa.producedPaths);
    logFeatureCounterfactual(
        m_evidenceId, reference, QStringLiteral("blockchain"),
        QStringLiteral("without_blockchain"), m_costs.blockchainElapsedNs,
        m_costs.blockchainCriticalPathSavingsNs,
        QStringLiteral("the FreeTSA branch is assumed unchanged; only blockchain preflight, "
                       "critical-path delay, and artifact bookkeeping are removed"),
        benchmark.variant(PackageVariant::WithoutBlockchain), files.blockchainFiles,
        blockchain.producedPaths);
    // Built from the stage's measured time, because adding up both services would count their
    // overlap twice. It serves as elapsed time and as saving alike, since with both services gone
    // no parallel task is left to hide part of it. A stage of 950 and a custody time of 40 give
    // 990.
    const qint64 bothNs = positive(m_timestamps.stageNs) + positive(m_freeTsa.cocNs);
    logFeatureCounterfactual(
        m_evidenceId, reference, QStringLiteral("timestamp_features"),
        QStringLiteral("without_both"), bothNs, bothNs,
        QStringLiteral("the measured timestamp stage and post-package FreeTSA COC persistence "
                       "are assumed absent when both timestamp features are disabled"),
        benchmark.variant(PackageVariant::WithoutBoth),
        files.excludedBy(PackageVariant::WithoutBoth),
        freeTsa.producedPaths + blockchain.producedPaths);
}

void FinalizationTimingRecords::logFinalPackage() const
{
    logEvidenceTiming(m_finalPackageRecord);
}

// Like the getters below, returns the record by value: a copy taken before settle keeps the
// provisional figures and does not follow later changes.
QJsonObject FinalizationTimingRecords::freeTsaRecord() const
{
    return m_freeTsaRecord;
}

QJsonObject FinalizationTimingRecords::blockchainRecord() const
{
    return m_blockchainRecord;
}

QJsonObject FinalizationTimingRecords::timestampStageRecord() const
{
    return m_timestampStageRecord;
}

QJsonObject FinalizationTimingRecords::finalPackageRecord() const
{
    return m_finalPackageRecord;
}

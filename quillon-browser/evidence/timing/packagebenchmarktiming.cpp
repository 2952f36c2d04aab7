/*
 * Builds the JSON records that compare a package holding everything with packages that leave a
 * feature's files out. Both public functions start from benchmarkRecord, add their own members and
 * pass the record to logEvidenceTiming. The estimated saving of a feature is the time it cost
 * directly plus the difference between two measured compressions, and it is given only when both
 * compressions succeeded.
 */
#include "evidence/timing/packagebenchmarktiming.h"
#include "evidence/timing/evidencetiming.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Goes into each counterfactual record, so that a reader of the log alone sees that the saving is
// composed from measured parts and was not observed in a run without the feature.
const QString MeasurementScope = QStringLiteral(
    "measured feature-specific preflight, parallel completion offsets, and removable post-join "
    "work plus one controlled no-progress package pair; not a feature-off end-to-end execution");

// The members every benchmark record shares: one uncontrolled trial, no
// progress callback.
QJsonObject benchmarkRecord(const QString &evidenceId, const QString &feature,
                            const QString &variant, const QString &phase,
                            const QString &measurement)
{
    return QJsonObject{{QStringLiteral("evidenceId"), evidenceId},
                       {QStringLiteral("feature"), feature},
                       {QStringLiteral("variant"), variant},
                       {QStringLiteral("phase"), phase},
                       {QStringLiteral("measurement"), measurement},
                       {QStringLiteral("trialCount"), 1},
                       {QStringLiteral("cacheControlled"), false},
                       {QStringLiteral("progressCallbackIncluded"), false}};
}

void insertFlags(QJsonObject &record, const QStringList &keys, bool value)
{
    // Writes one value under several keys; a key already in the record is replaced.
    for (const QString &key : keys)
        record.insert(key, value);
}

// The members that exist only when both packages compressed.
void insertMeasuredSavings(QJsonObject &record, qint64 directSavingsNs, qint64 packageSavingsNs)
{
    // Direct savings of 200 and package savings of -30 give 170: a variant that compressed more
    // slowly lowers the total. The sum is stored under two names, "elapsed" and
    // "measuredComponentSum", with the same value.
    const qint64 total = directSavingsNs + packageSavingsNs;
    insertTimingDuration(record, QStringLiteral("elapsed"), total);
    insertTimingDuration(record, QStringLiteral("measuredComponentSum"), total);
    insertTimingDuration(record, QStringLiteral("packageSavings"), packageSavingsNs);
}

} // namespace

void logPackageVariantTiming(const QString &evidenceId,
                             const PackageCompressionMeasurement &measurement,
                             const QStringList &excludedPaths)
{
    QJsonObject record = benchmarkRecord(
        evidenceId, QStringLiteral("final_package_counterfactual"), measurement.variantName,
        QStringLiteral("terminal"), QStringLiteral("controlled_package_no_progress"));
    // The three flags are copied from the measurement as they are, not derived from one another,
    // so a record can show a compression that succeeded within a measurement that did not.
    record.insert(QStringLiteral("attempted"), measurement.attempted);
    record.insert(QStringLiteral("compressionSucceeded"), measurement.compressionSucceeded);
    record.insert(QStringLiteral("success"), measurement.success);
    record.insert(QStringLiteral("status"), measurement.status);
    insertTimingDuration(record, QStringLiteral("elapsed"), measurement.elapsedNs);
    record.insert(QStringLiteral("inputFileCount"), measurement.inputFileCount);
    record.insert(QStringLiteral("inputBytes"), measurement.inputBytes);
    record.insert(QStringLiteral("outputBytes"), measurement.outputBytes);
    record.insert(QStringLiteral("sequenceIndex"), measurement.sequenceIndex);
    record.insert(QStringLiteral("excludedPaths"), QJsonArray::fromStringList(excludedPaths));
    record.insert(QStringLiteral("temporaryOutputPath"), measurement.temporaryOutputPath);
    record.insert(QStringLiteral("temporaryOutputRemoved"), measurement.temporaryOutputRemoved);
    logEvidenceTiming(record);
}

void logFeatureCounterfactual(const QString &evidenceId,
                              const PackageCompressionMeasurement &reference,
                              const QString &feature, const QString &variant,
                              qint64 featureWorkNs, qint64 directSavingsNs,
                              const QString &assumption,
                              const PackageCompressionMeasurement &variantMeasurement,
                              const QStringList &removedFromPackage,
                              const QStringList &removedFromFilesystem)
{
    // Only the compression flags decide here, not the wider success flag of either measurement.
    // One failed compression is enough to make the difference between the two elapsed times
    // meaningless.
    const bool measured = reference.compressionSucceeded && variantMeasurement.compressionSucceeded;
    QJsonObject record = benchmarkRecord(evidenceId, feature, variant,
                                         QStringLiteral("counterfactual"),
                                         QStringLiteral("parallel_aware_component_sum"));
    record.insert(QStringLiteral("measurementScope"), MeasurementScope);
    record.insert(QStringLiteral("status"), measured ? QStringLiteral("success")
                                                     : QStringLiteral("package_benchmark_failed"));
    // These four keys carry the same answer, matching the status above.
    insertFlags(record,
                {QStringLiteral("success"), QStringLiteral("totalSavingsAvailable"),
                 QStringLiteral("packageSavingsAvailable"),
                 QStringLiteral("counterfactualPackageMeasured")},
                measured);
    // These describe how the benchmark is set up, not how it went, so they stay true even when a
    // compression failed.
    insertFlags(record,
                {QStringLiteral("attempted"), QStringLiteral("parallelExecution"),
                 QStringLiteral("parallelOverlapAccounted"),
                 QStringLiteral("criticalPathInputsMeasured"),
                 QStringLiteral("criticalPathSavingsEstimated")},
                true);
    record.insert(QStringLiteral("featureOffExecutionMeasured"), false);
    // When not measured, the keys for the total and the package savings are left out instead of
    // written as zero. A reader must therefore check "totalSavingsAvailable" before using them.
    // With a reference of 900 and a variant of 850 the package savings are 50; with a variant of
    // 930 they are -30.
    if (measured)
        insertMeasuredSavings(record, directSavingsNs,
                              reference.elapsedNs - variantMeasurement.elapsedNs);
    // Direct savings and feature work do not depend on the packages and are written in either
    // case.
    insertTimingDuration(record, QStringLiteral("directSavings"), directSavingsNs);
    insertTimingDuration(record, QStringLiteral("featureWork"), featureWorkNs);
    // The raw times are also written after a failed compression, where they must not be subtracted
    // from each other; status tells the cases apart.
    record.insert(QStringLiteral("benchmarkAllPackageNs"), reference.elapsedNs);
    record.insert(QStringLiteral("counterfactualPackageNs"), variantMeasurement.elapsedNs);
    record.insert(QStringLiteral("directSavingsAssumption"), assumption);
    record.insert(QStringLiteral("removedFromPackage"),
                  QJsonArray::fromStringList(removedFromPackage));
    record.insert(QStringLiteral("removedFromFilesystem"),
                  QJsonArray::fromStringList(removedFromFilesystem));
    logEvidenceTiming(record);
}

#pragma once

#include "evidence/recorder/finalpackagestage.h"
#include "evidence/recorder/timestampstageoutcome.h"
#include "evidence/output/packagecompressionmeasurement.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

class Bit7zWrapper;

// How the package stage settled the FreeTSA timestamp.
struct FreeTsaSettlement
{
    bool success = false; // valid, packaged and its event persisted
    QString status;
    bool cocAttempted = false;
    bool cocPersisted = false;
    qint64 cocNs = 0; // the "Evidence timestamped" event
};

// Settles the FreeTSA outcome once the package exists; cocAttempted,
// cocPersisted and cocNs are taken from event.
FreeTsaSettlement settleFreeTsa(const TimestampStageOutcome &timestamps, bool packageOk,
                                bool freeTsaPackaged, const FreeTsaSettlement &event);

// What the package stage measured of its final package.
struct FinalPackageFigures
{
    PackageAttemptResult attempt;
    bool packageOk = false;
    QString finalArchivePath;
    qint64 packageNs = 0;  // packageWithFallback and summing the input sizes
    qint64 inputBytes = 0; // of attempt.members
};

// The cost of each timestamp feature on the critical path of the two services
// running in parallel. Nanoseconds.
struct TimestampFeatureCosts
{
    qint64 freeTsaElapsedNs = 0;
    qint64 freeTsaCriticalPathSavingsNs = 0;
    qint64 blockchainElapsedNs = 0;
    qint64 blockchainCriticalPathSavingsNs = 0;
    qint64 parallelOverlapNs = 0;
    qint64 parallelCriticalPathCompletionNs = 0;
    qint64 blockchainSetupNs = 0;
};

// cocNs counts for FreeTSA only once the package holds its timestamp.
TimestampFeatureCosts timestampFeatureCosts(const TimestampStageOutcome &timestamps, qint64 cocNs);

// The package variants of the counterfactual benchmark, in their fixed order.
enum class PackageVariant { AllFeatures, WithoutFreeTsa, WithoutBlockchain, WithoutBoth };

// The order in which the variants are compressed for evidenceId: the fixed
// order rotated by the id's hash, so cache effects spread over the variants.
std::array<PackageVariant, 4> packageVariantOrder(const QString &evidenceId);

// What the counterfactual benchmark measured; variants in the fixed order.
struct CounterfactualBenchmark
{
    std::array<PackageCompressionMeasurement, 4> variants;
    qint64 benchmarkNs = 0;
    QString temporaryDirectoryPath;
    bool temporaryDirectoryRemoved = false;

    const PackageCompressionMeasurement &variant(PackageVariant which) const;
    bool allMeasured() const;
};

// The files each variant leaves out of the package members.
struct PackageVariantFiles
{
    QStringList members;
    QStringList freeTsaFiles;
    QStringList blockchainFiles;

    QStringList filesOf(PackageVariant which) const;
    QStringList excludedBy(PackageVariant which) const;
};

// Compresses the four variants, in the rotated order, into a temporary folder
// of tempRoot that is removed again.
CounterfactualBenchmark runCounterfactualBenchmark(Bit7zWrapper *archiver, const QString &tempRoot,
                                                   const QString &evidenceId,
                                                   const PackageVariantFiles &files);

// The "freetsa", "blockchain", "timestamp_stage" and "final_package" records
// of one finalisation, and the counterfactual records of its package.
class FinalizationTimingRecords
{
public:
    // The timestamp records with what the timestamp stage knows.
    FinalizationTimingRecords(const QString &evidenceId, const TimestampStageOutcome &timestamps);

    // Completes the timestamp records with the package's outcome (the
    // manifests already marked with what the package holds) and builds
    // "final_package".
    void settle(const FreeTsaSettlement &freeTsa, const FinalPackageFigures &package);
    // "freetsa", "blockchain" and "timestamp_stage", in this order.
    void logTimestampRecords() const;
    // After a validated package: the benchmark with its variant and
    // counterfactual records when real-time timestamping was on and the full
    // package was used; otherwise only the reason it was skipped.
    void measureCounterfactual(Bit7zWrapper *archiver, const QString &tempRoot);
    void logFinalPackage() const;

    QJsonObject freeTsaRecord() const;
    QJsonObject blockchainRecord() const;
    QJsonObject timestampStageRecord() const;
    QJsonObject finalPackageRecord() const;

private:
    void buildFreeTsa();
    void buildBlockchain();
    void buildTimestampStage();
    void settleFreeTsaRecord(const FreeTsaSettlement &freeTsa);
    void settleTimestampStageRecord();
    void addPackageMembers(QJsonObject &record, const ProducedArtifactManifest &manifest) const;
    void buildFinalPackage();
    PackageVariantFiles variantFiles() const;
    void logBenchmark(const CounterfactualBenchmark &benchmark,
                      const PackageVariantFiles &files) const;

    QString m_evidenceId;
    TimestampStageOutcome m_timestamps;
    FreeTsaSettlement m_freeTsa;
    FinalPackageFigures m_package;
    TimestampFeatureCosts m_costs;
    QJsonObject m_freeTsaRecord;
    QJsonObject m_blockchainRecord;
    QJsonObject m_timestampStageRecord;
    QJsonObject m_finalPackageRecord;
};

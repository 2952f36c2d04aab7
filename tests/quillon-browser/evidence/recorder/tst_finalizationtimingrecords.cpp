/*
 * Tests two layers. The functions that settle a FreeTSA status, compute time costs and choose a
 * variant order get literal values, while FinalizationTimingRecords works on real files in a
 * temporary folder. Tests of the records share one path: writeEvidence() puts files on disk and
 * returns a stage outcome, builtPackage() describes a package of them, and the records are then
 * built, settled and read back as JSON from their getters or the captured log. Where packaged
 * artifacts are counted, both manifests are marked with the package's members before the records
 * are constructed. builtPackage() reads the member list that writeEvidence() fills, so the two
 * must run in that order.
 */
#include "evidence/recorder/finalizationtimingrecords.h"

#include "archive/bit7zwrapper.h"
#include "sevenzip/sevenzipprocess.h"

#include "logcapture.h"
#include "testfiles.h"
#include "timestampoutcomes.h"
#include "timingrecordcapture.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The timing records of a finalisation and the counterfactual package
// benchmark, with the real 7-Zip program and the real log.
class tst_FinalizationTimingRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Qt Test runs the private slots as tests in the order declared here. A slot ending in _data
    // supplies the rows for the slot of the same name without the suffix and is not a test itself,
    // so the two names must change together.
    void settlesFreeTsaStatus_data();
    void settlesFreeTsaStatus();
    void criticalPathCosts_data();
    void criticalPathCosts();
    void recordsWithRealtimeOff();
    void settlingCompletesPreliminaryRecords();
    void requiredOnlyPackageSkipsBenchmark();
    void variantOrderFollowsEvidenceId();
    void benchmarkMeasuresEveryVariant();
    void benchmarkWithoutTemporaryFolder_data();
    void benchmarkWithoutTemporaryFolder();

private:
    // Usable from init() onwards, because m_dir is null until then. It joins names without
    // creating anything.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Six required members and the timestamp files of options, all written.
    TimestampStageOutcome writeEvidence(const TimestampOutcomeOptions &options);
    // A package of the required members and the outcome's optional ones.
    FinalPackageFigures builtPackage(const TimestampStageOutcome &outcome, bool fallbackUsed) const;

    // Held by pointer so that init() can replace it: assigning a new folder destroys the old
    // QTemporaryDir, which deletes its contents from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Written by writeEvidence() and read by builtPackage(). The summary must stay last, since
    // writeEvidence() takes last() as the file to be timestamped.
    QStringList m_required;
};

namespace {

// Prefix of the evidence file names. evidenceIdWithResidue() produces this same id for n = 0.
const QString EvidenceId = QStringLiteral("E-20261218-040000000UTC");
const QString Disabled = QStringLiteral("disabled_by_acquisition_option");

// Nanoseconds in one millisecond. Test values are written as a count of milliseconds times Ms, so
// 12 * Ms is 12,000,000 ns and is expected back as 12.0 in a field that ends in Ms.
constexpr qint64 Ms = 1'000'000;

// An evidence id whose hash puts the rotation's start at residue.
QString evidenceIdWithResidue(size_t residue)
{
    // The counter is padded to five digits, so n = 7 gives E-20261218-040000007UTC and the ids
    // keep one length. The seed of 0 is passed explicitly to keep the hash independent of Qt's
    // per-process random seed. The loop has no upper bound and ends at the first id with the
    // wanted remainder, so residue must be 0 to 3; a larger value would never match.
    for (int n = 0;; ++n) {
        const QString id = QStringLiteral("E-20261218-0400%1UTC").arg(n, 5, 10, QLatin1Char('0'));
        if (qHash(id, 0) % 4 == residue)
            return id;
    }
}

// Turns records logged in the fixed order back into the order of compression. Each name is stored
// at its own sequenceIndex, so the indexes must run from 0 to size - 1: a repeated index would
// leave another slot empty, and the comparisons on the result would show it.
QStringList sequenceOrder(const QList<QJsonObject> &variantRecords)
{
    QStringList order(variantRecords.size());
    for (const QJsonObject &record : variantRecords)
        order[record.value("sequenceIndex").toInt()] = record.value("variant").toString();
    return order;
}

// Keeps the order of the log, which lets callers compare the result position by position.
QList<QJsonObject> recordsOfFeature(const QList<QJsonObject> &records, const QString &feature)
{
    QList<QJsonObject> found;
    for (const QJsonObject &record : records) {
        if (record.value("feature").toString() == feature)
            found.append(record);
    }
    return found;
}

// A value that is missing or is not an array gives an empty list, and an element that is not a
// string gives an empty string.
QStringList strings(const QJsonValue &array)
{
    QStringList result;
    for (const QJsonValue &value : array.toArray())
        result.append(value.toString());
    return result;
}

} // namespace

// Program is set on the class, not on an archiver, so this one assignment before the first test
// serves the Bit7zWrapper tests that compress.
void tst_FinalizationTimingRecords::initTestCase()
{
    SevenZipProcess::Program = QStringLiteral("7zz");
}

// Qt Test calls this before each test function and again before each data row, so files such as
// "occupied" or a leftover temp root cannot carry over from one row to the next. A failed check
// here keeps the test from running.
void tst_FinalizationTimingRecords::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_required.clear();
}

// Each member is 2048 bytes of filler, the size builtPackage() counts on for inputBytes. Even the
// .zip and .pdf members are plain filler, since they serve as input to be packed and counted. The
// summary JSON is the file handed over for timestamping, and its timestamp name is passed along
// with it.
TimestampStageOutcome tst_FinalizationTimingRecords::writeEvidence(
    const TimestampOutcomeOptions &options)
{
    const QString evidences = path("Evidences/");
    m_required = {evidences + EvidenceId + "-archive.zip",
                  evidences + EvidenceId + "-Evidence-Report-Redacted.pdf",
                  evidences + EvidenceId + "-Evidence-Report-Redacted.json",
                  evidences + EvidenceId + "-Evidence-Report.pdf",
                  evidences + EvidenceId + "-Evidence-Report.json",
                  evidences + EvidenceId + "-summary.json"};
    for (const QString &file : m_required)
        putFile(file, QByteArray(2048, 'x'));
    return timestampOutcome(m_required.last(),
                            evidences + EvidenceId + "-summary-json-timestamp.json", options);
}

// Nothing is compressed here: the archive is a 777-byte dummy and the figures are set by hand, so
// a test can expect exact values such as outputBytes 777. With the default options the member list
// has ten entries, six required and four optional; with fallbackUsed it has the six required ones
// and two compression attempts.
FinalPackageFigures tst_FinalizationTimingRecords::builtPackage(const TimestampStageOutcome &outcome,
                                                                bool fallbackUsed) const
{
    FinalPackageFigures package;
    package.packageOk = true;
    package.finalArchivePath = path("Evidences/" + EvidenceId + ".zip");
    putFile(package.finalArchivePath, QByteArray(777, 'z'));
    package.packageNs = 12 * Ms;
    package.inputBytes = 6 * 2048;
    PackageAttemptResult &attempt = package.attempt;
    attempt.success = true;
    attempt.compressionAttemptCount = fallbackUsed ? 2 : 1;
    attempt.requiredOnlyFallbackAttempted = attempt.requiredOnlyFallbackUsed = fallbackUsed;
    attempt.members = fallbackUsed ? m_required : m_required + outcome.optionalMembers;
    return package;
}

// The rows pin the order in which the rules are tried. Realtime off comes first, then an
// exception. A valid timestamp is next judged by the package, by its place in the package and by
// its custody event. An invalid one gives validation_failed if validation was attempted, otherwise
// the run's own status, or "invalid" when that is empty. Success is true in a single row, where
// each of these steps went well.
void tst_FinalizationTimingRecords::settlesFreeTsaStatus_data()
{
    QTest::addColumn<bool>("realtime");
    QTest::addColumn<bool>("exception");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("validationAttempted");
    QTest::addColumn<QString>("runStatus");
    QTest::addColumn<bool>("packageOk");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<bool>("cocAttempted");
    QTest::addColumn<bool>("cocPersisted");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("success");

    QTest::newRow("realtime off") << false << false << false << false << QString() << true
                                  << false << false << false << Disabled << false;
    // Validity, a written response and a good package are all set here, so the row fails if any of
    // them is looked at before the exception.
    QTest::newRow("exception wins over validity")
        << true << true << true << true << "exception" << true << true << false << false
        << "exception" << false;
    // The artifacts are not packaged in this row either, so it also shows that a failed package is
    // reported ahead of an omission.
    QTest::newRow("valid, package failed") << true << false << true << true << "response_written"
                                           << false << false << false << false
                                           << "final_package_failed" << false;
    QTest::newRow("valid, left out of the package")
        << true << false << true << true << "response_written" << true << false << false << false
        << "omitted_from_final_package" << false;
    QTest::newRow("valid, event refused") << true << false << true << true << "response_written"
                                          << true << true << true << false
                                          << "coc_persistence_failed" << false;
    QTest::newRow("valid, packaged, recorded")
        << true << false << true << true << "response_written" << true << true << true << true
        << "success" << true;
    // The run status is response_written, as in the valid rows; the attempted validation decides
    // the result, not the run status.
    QTest::newRow("invalid after validation") << true << false << false << true
                                              << "response_written" << true << false << false
                                              << false << "validation_failed" << false;
    QTest::newRow("request failed: the run's own status")
        << true << false << false << false << "http_error" << true << false << false << false
        << "http_error" << false;
    QTest::newRow("no status at all") << true << false << false << false << QString() << true
                                      << false << false << false << "invalid" << false;
}

void tst_FinalizationTimingRecords::settlesFreeTsaStatus()
{
    QFETCH(bool, realtime);
    QFETCH(bool, exception);
    QFETCH(bool, valid);
    QFETCH(bool, validationAttempted);
    QFETCH(QString, runStatus);
    QFETCH(bool, packageOk);
    QFETCH(bool, packaged);
    QFETCH(bool, cocAttempted);
    QFETCH(bool, cocPersisted);
    QFETCH(QString, status);
    QFETCH(bool, success);
    TimestampStageOutcome outcome;
    outcome.realtime = realtime;
    outcome.freeTsaException = exception;
    outcome.timestampValid = valid;
    outcome.validationAttempted = validationAttempted;
    outcome.freeTsaRunStatus = runStatus;
    FreeTsaSettlement event;
    event.cocAttempted = cocAttempted;
    event.cocPersisted = cocPersisted;
    event.cocNs = 3 * Ms;

    // The event carries the custody figures in and the settlement must hand them on. The 3 ms are
    // expected back in each row, even where the status is a failure or realtime is off.
    const FreeTsaSettlement settled = settleFreeTsa(outcome, packageOk, packaged, event);

    QCOMPARE(settled.status, status);
    QCOMPARE(settled.success, success);
    QCOMPARE(settled.cocNs, 3 * Ms);
    QCOMPARE(settled.cocAttempted, cocAttempted);
}

// Elapsed time is a service's own work plus its bookkeeping: Tf + Pf + Kf + Bf + Wf for FreeTSA
// and Tb + Pb + Bb for the blockchain. Savings are what the finalisation would gain without the
// service: the time by which it finishes after the other one, or zero, plus the same extras
// without Tf or Tb. Setup is Ub + Pb and is reported apart, since Ub is not part of the elapsed
// time.
void tst_FinalizationTimingRecords::criticalPathCosts_data()
{
    // Offsets and durations in ms: Sf Cf Sb Cb, then Tf Tb Pf Pb Kf Bf Bb Ub Wf.
    QTest::addColumn<QList<qint64>>("offsets");
    QTest::addColumn<QList<qint64>>("durations");
    // FreeTSA elapsed, FreeTSA savings, blockchain elapsed, blockchain
    // savings, overlap, completion, blockchain setup.
    QTest::addColumn<QList<qint64>>("expected");

    // FreeTSA elapsed is 45 + 2 + 0 + 1 + 0 = 48, and its savings are (45 - 40) + 2 + 1 = 8. The
    // blockchain takes 39 + 3 + 1 = 43 but saves just 3 + 1 = 4, because it ends first. The
    // overlap runs from the later start, 1, to the earlier end, 40, which is 39. Completion is the
    // later end, 45, and setup is 4 + 3 = 7.
    QTest::newRow("FreeTSA ends 5 ms after the blockchain")
        << QList<qint64>{0, 45, 1, 40} << QList<qint64>{45, 39, 2, 3, 0, 1, 1, 4, 0}
        << QList<qint64>{48, 8, 43, 4, 39, 45, 7};
    // The roles are swapped. FreeTSA gains nothing from its end time but still saves 1 + 6 + 1 + 7
    // = 15, as clean-up and custody work count on top of the parallel part. The blockchain saves
    // (50 - 30) + 2 + 3 = 25.
    QTest::newRow("blockchain ends last, with clean-up and COC")
        << QList<qint64>{2, 30, 0, 50} << QList<qint64>{28, 50, 1, 2, 6, 1, 3, 5, 7}
        << QList<qint64>{43, 15, 55, 25, 28, 50, 7};
    // The later start, 12, lies after the earlier end, 10. The difference of -2 must be reported
    // as an overlap of 0, not as a negative time.
    QTest::newRow("one after the other: no overlap")
        << QList<qint64>{0, 10, 12, 20} << QList<qint64>{10, 8, 0, 0, 0, 0, 0, 0, 0}
        << QList<qint64>{10, 0, 8, 10, 0, 20, 0};
    QTest::newRow("realtime off: all zero")
        << QList<qint64>{0, 0, 0, 0} << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0, 0}
        << QList<qint64>{0, 0, 0, 0, 0, 0, 0};
}

void tst_FinalizationTimingRecords::criticalPathCosts()
{
    QFETCH(QList<qint64>, offsets);
    QFETCH(QList<qint64>, durations);
    QFETCH(QList<qint64>, expected);
    TimestampStageOutcome outcome;
    outcome.services.freeTsa.startOffsetNs = offsets[0] * Ms;
    outcome.services.freeTsa.completionOffsetNs = offsets[1] * Ms;
    outcome.services.blockchain.startOffsetNs = offsets[2] * Ms;
    outcome.services.blockchain.completionOffsetNs = offsets[3] * Ms;
    outcome.services.freeTsa.workerNs = durations[0] * Ms;
    outcome.services.blockchain.taskNs = durations[1] * Ms;
    outcome.freeTsaPreflightNs = durations[2] * Ms;
    outcome.blockchainPreflightNs = durations[3] * Ms;
    outcome.invalidArtifactCleanupNs = durations[4] * Ms;
    outcome.freeTsaBookkeepingNs = durations[5] * Ms;
    outcome.blockchainBookkeepingNs = durations[6] * Ms;
    outcome.services.blockchain.setupNs = durations[7] * Ms;

    // The custody time is passed on its own because it is not a field of the stage outcome; in the
    // other tests it comes from the settlement's cocNs.
    const TimestampFeatureCosts costs = timestampFeatureCosts(outcome, durations[8] * Ms);

    const QList<qint64> actual{costs.freeTsaElapsedNs,
                               costs.freeTsaCriticalPathSavingsNs,
                               costs.blockchainElapsedNs,
                               costs.blockchainCriticalPathSavingsNs,
                               costs.parallelOverlapNs,
                               costs.parallelCriticalPathCompletionNs,
                               costs.blockchainSetupNs};
    QList<qint64> expectedNs;
    for (qint64 value : expected)
        expectedNs.append(value * Ms);
    // Both lists follow the column order of the expected values, so a new cost has to be added at
    // the same position in each row and in the list above.
    QCOMPARE(actual, expectedNs);
}

// Without real-time timestamping every record says so, nothing is measured
// and no temporary folder is made.
void tst_FinalizationTimingRecords::recordsWithRealtimeOff()
{
    TimestampStageOutcome outcome = writeEvidence({false, false, false});
    const FinalPackageFigures package = builtPackage(outcome, false);
    outcome.freeTsaManifest.markFinalPackage(package.attempt.members);
    outcome.blockchainManifest.markFinalPackage(package.attempt.members);
    FinalizationTimingRecords records(EvidenceId, outcome);
    records.settle(settleFreeTsa(outcome, true, false, {}), package);
    const QString tempRoot = path("temp");
    // Capturing starts after settling, so the list compared below holds what the three calls that
    // follow write.
    LogCapture capture;

    records.logTimestampRecords();
    records.measureCounterfactual(nullptr, tempRoot); // must not touch the archiver
    records.logFinalPackage();

    const QList<QJsonObject> logged = capturedTimingRecords(capture);
    // Four records and no counterfactual ones: the skipped benchmark leaves its trace in the
    // final_package record instead of logging variants of its own.
    QCOMPARE(timingFeatures(logged),
             QStringList({"freetsa", "blockchain", "timestamp_stage", "final_package"}));
    for (const QJsonObject &record : logged.mid(0, 2)) {
        QCOMPARE(record.value("status").toString(), Disabled);
        QCOMPARE(record.value("executionMode").toString(), "skipped");
        QCOMPARE(record.value("skipped").toBool(), true);
        QCOMPARE(record.value("attempted").toBool(), false);
        QCOMPARE(record.value("success").toBool(), false);
        QCOMPARE(record.value("event").toString(), "evidence_timing");
        QCOMPARE(record.value("schema").toInt(), 3);
    }
    QCOMPARE(logged[0].value("completed").toBool(), true);
    QCOMPARE(logged[1].value("completed").toBool(), true);
    QCOMPARE(logged[2].value("status").toString(), Disabled);
    // The stage succeeds although both services report success as false: with timestamping
    // switched off there was nothing for it to fail at.
    QCOMPARE(logged[2].value("success").toBool(), true);
    QCOMPARE(logged[2].value("parallelExecution").toBool(), false);
    QCOMPARE(logged[2].value("parallelOverlapObserved").toBool(), false);
    QCOMPARE(logged[2].value("parallelOverlapNs").toInteger(), 0);
    const QJsonObject finalPackage = logged[3];
    QCOMPARE(finalPackage.value("counterfactualStatus").toString(), "skipped_timestamp_disabled");
    QCOMPARE(finalPackage.value("counterfactualPackageMeasured").toBool(), false);
    // A skipped benchmark leaves these keys out altogether, so a reader can tell "not measured"
    // from a measured time of zero.
    QVERIFY(!finalPackage.contains("counterfactualBenchmarkNs"));
    QVERIFY(!finalPackage.contains("temporaryDirectoryPath"));
    QCOMPARE(finalPackage.value("success").toBool(), true);
    QCOMPARE(finalPackage.value("status").toString(), "success");
    QCOMPARE(finalPackage.value("inputFileCount").toInt(), 6);
    QCOMPARE(finalPackage.value("outputBytes").toInteger(), 777);
    QCOMPARE(finalPackage.value("elapsedMs").toDouble(), 12.0);
    QVERIFY(!QFileInfo::exists(tempRoot));
}

// The records built after the timestamp stage carry the preliminary FreeTSA
// outcome; settling replaces it and adds what the package holds.
void tst_FinalizationTimingRecords::settlingCompletesPreliminaryRecords()
{
    // The default options give a valid timestamp with three FreeTSA files and one blockchain file
    // on disk, which the counts below rely on.
    TimestampStageOutcome outcome = writeEvidence({});
    outcome.services.freeTsa.workerNs = 40 * Ms;
    outcome.freeTsaPreflightNs = 1 * Ms;
    outcome.services.freeTsa.startOffsetNs = 1 * Ms;
    outcome.services.freeTsa.completionOffsetNs = 41 * Ms;
    outcome.services.blockchain.completionOffsetNs = 30 * Ms;
    FinalizationTimingRecords records(EvidenceId, outcome);

    const QJsonObject before = records.freeTsaRecord();
    // The timestamp is valid, but whether it counts as a success depends on the package, which
    // does not exist yet. Until settle() runs the record is neither a success nor a final failure,
    // and the packaged counts are absent.
    QCOMPARE(before.value("status").toString(), "pending_final_package");
    QCOMPARE(before.value("success").toBool(), false);
    QCOMPARE(before.value("cocAttempted").toBool(), false);
    // 40 ms of worker time plus 1 ms of preflight. The custody time is added at settling, which
    // makes the 43 ms expected further down.
    QCOMPARE(before.value("elapsedNs").toInteger(), 41 * Ms);
    QVERIFY(!before.contains("packagedArtifactCount"));
    // The stage status depends on the FreeTSA record, so a pending one already counts against it;
    // after settling, the same stage reports success.
    QCOMPARE(records.timestampStageRecord().value("status").toString(), "complete_with_failures");
    QCOMPARE(records.timestampStageRecord().value("parallelOverlapObserved").toBool(), true);
    // From the later start, 1 ms for FreeTSA, to the earlier end, 30 ms for the blockchain, whose
    // start offset is left at zero.
    QCOMPARE(records.timestampStageRecord().value("parallelOverlapNs").toInteger(), 29 * Ms);
    QCOMPARE(records.timestampStageRecord().value("parallelCriticalPathCompletionMs").toDouble(),
             41.0);

    const FinalPackageFigures package = builtPackage(outcome, false);
    outcome.freeTsaManifest.markFinalPackage(package.attempt.members);
    outcome.blockchainManifest.markFinalPackage(package.attempt.members);
    // A second object is built from the outcome whose manifests are now marked; the first one was
    // constructed before the marking.
    FinalizationTimingRecords settled(EvidenceId, outcome);
    FreeTsaSettlement event;
    event.cocAttempted = event.cocPersisted = true;
    event.cocNs = 2 * Ms;
    settled.settle(settleFreeTsa(outcome, true, true, event), package);

    const QJsonObject freeTsa = settled.freeTsaRecord();
    QCOMPARE(freeTsa.value("status").toString(), "success");
    QCOMPARE(freeTsa.value("success").toBool(), true);
    QCOMPARE(freeTsa.value("cocPersisted").toBool(), true);
    QCOMPARE(freeTsa.value("cocMs").toDouble(), 2.0);
    QCOMPARE(freeTsa.value("elapsedNs").toInteger(), 43 * Ms);
    QCOMPARE(freeTsa.value("directNs").toInteger(), 43 * Ms);
    QCOMPARE(freeTsa.value("artifactCount").toInt(), 3); // no "_validate" file was written
    QCOMPARE(freeTsa.value("packagedArtifactCount").toInt(), 3);
    // The sizes of the three FreeTSA files that were written. The artifacts array has a fourth
    // entry, since it also lists the file that is absent.
    QCOMPARE(freeTsa.value("packagedArtifactBytes").toInteger(), 59 + 11 + 4000);
    QCOMPARE(freeTsa.value("artifacts").toArray().size(), 4);
    QCOMPARE(freeTsa.value("finalPackageSucceeded").toBool(), true);
    QCOMPARE(freeTsa.value("excludedByRequiredOnlyFallback").toBool(), false);
    const QJsonObject blockchain = settled.blockchainRecord();
    QCOMPARE(blockchain.value("status").toString(), "success");
    QCOMPARE(blockchain.value("enabled").toBool(), true);
    QCOMPARE(blockchain.value("skipped").toBool(), false);
    QCOMPARE(blockchain.value("packagedArtifactCount").toInt(), 1);
    QCOMPARE(settled.timestampStageRecord().value("status").toString(), "success");
    QCOMPARE(settled.timestampStageRecord().value("success").toBool(), true);
    const QJsonObject finalPackage = settled.finalPackageRecord();
    QCOMPARE(finalPackage.value("freeTsaArtifactCount").toInt(), 3);
    QCOMPARE(finalPackage.value("blockchainArtifactCount").toInt(), 1);
    // This key gives the reason for a skipped benchmark. It is absent here because
    // measureCounterfactual() was not called, and also absent after a benchmark that ran.
    QVERIFY(!finalPackage.contains("counterfactualStatus"));
}

// A package of the required files alone counts no timestamp file and runs
// no benchmark.
void tst_FinalizationTimingRecords::requiredOnlyPackageSkipsBenchmark()
{
    TimestampStageOutcome outcome = writeEvidence({true, true, false});
    const FinalPackageFigures package = builtPackage(outcome, true);
    outcome.freeTsaManifest.markFinalPackage(package.attempt.members);
    outcome.blockchainManifest.markFinalPackage(package.attempt.members);
    FinalizationTimingRecords records(EvidenceId, outcome);
    records.settle(settleFreeTsa(outcome, true, false, {}), package);
    // A working archiver is passed, so the skip below is due to the fallback and not to a missing
    // archiver.
    Bit7zWrapper archiver(QStringLiteral("test"));
    LogCapture capture;

    records.measureCounterfactual(&archiver, path("temp"));
    records.logFinalPackage();

    const QList<QJsonObject> logged = capturedTimingRecords(capture);
    QCOMPARE(timingFeatures(logged), QStringList{"final_package"});
    const QJsonObject finalPackage = logged.first();
    QCOMPARE(finalPackage.value("counterfactualStatus").toString(),
             "skipped_required_only_fallback");
    for (const char *key : {"freeTsaArtifactCount", "freeTsaArtifactBytes",
                            "blockchainArtifactCount", "blockchainArtifactBytes"})
        QCOMPARE(finalPackage.value(key).toInteger(), 0);
    QCOMPARE(finalPackage.value("compressionAttemptCount").toInt(), 2);
    QCOMPARE(finalPackage.value("requiredOnlyFallbackUsed").toBool(), true);
    // The timestamp itself is valid; it is the package without it that turns the status into an
    // omission. The exclusion flag tells this case from other reasons for leaving the files out.
    QCOMPARE(records.freeTsaRecord().value("status").toString(), "omitted_from_final_package");
    QCOMPARE(records.freeTsaRecord().value("excludedByRequiredOnlyFallback").toBool(), true);
    QCOMPARE(records.freeTsaRecord().value("packagedArtifactCount").toInt(), 0);
    // The blockchain produced nothing, so the fallback excluded nothing of it.
    QCOMPARE(records.blockchainRecord().value("excludedByRequiredOnlyFallback").toBool(), false);
    QVERIFY(!QFileInfo::exists(path("temp")));
}

// The order is a rotation of the fixed list, not a shuffle. For residue 2 it is WithoutBlockchain,
// WithoutBoth, AllFeatures, WithoutFreeTsa. The start comes from the hash of the id with seed 0,
// so the same id gives the same order again, while different ids spread the first position over
// the variants.
void tst_FinalizationTimingRecords::variantOrderFollowsEvidenceId()
{
    const QList<PackageVariant> fixed{PackageVariant::AllFeatures, PackageVariant::WithoutFreeTsa,
                                      PackageVariant::WithoutBlockchain,
                                      PackageVariant::WithoutBoth};
    for (size_t residue = 0; residue < 4; ++residue) {
        const QString id = evidenceIdWithResidue(residue);
        const std::array<PackageVariant, 4> order = packageVariantOrder(id);
        for (size_t k = 0; k < 4; ++k)
            QCOMPARE(order[k], fixed[(residue + k) % 4]);
    }
}

// Every variant is compressed once, in the order of the evidence id, into a
// folder that is gone afterwards; the records come in the fixed order.
void tst_FinalizationTimingRecords::benchmarkMeasuresEveryVariant()
{
    TimestampStageOutcome outcome = writeEvidence({});
    const FinalPackageFigures package = builtPackage(outcome, false);
    outcome.freeTsaManifest.markFinalPackage(package.attempt.members);
    outcome.blockchainManifest.markFinalPackage(package.attempt.members);
    outcome.stageNs = 50 * Ms;
    FreeTsaSettlement event;
    event.cocAttempted = event.cocPersisted = true;
    event.cocNs = 4 * Ms;
    Bit7zWrapper archiver(QStringLiteral("test"));
    const QString tempRoot = path("data/temp"); // not there yet
    QStringList previousOrder;

    // Two different residues show that the order of compression changes with the id while the
    // order of the records does not. Each pass has its own records and its own capture, so the
    // counts below cover one benchmark.
    for (size_t residue : {size_t(1), size_t(2)}) {
        // This id sets the rotation. The evidence files keep the names built from EvidenceId, so
        // both passes compress the same input.
        const QString id = evidenceIdWithResidue(residue);
        FinalizationTimingRecords records(id, outcome);
        records.settle(settleFreeTsa(outcome, true, true, event), package);
        LogCapture capture;
        records.measureCounterfactual(&archiver, tempRoot);
        records.logFinalPackage();

        const QList<QJsonObject> logged = capturedTimingRecords(capture);
        const QList<QJsonObject> variants =
            recordsOfFeature(logged, QStringLiteral("final_package_counterfactual"));
        QCOMPARE(variants.size(), 4);
        QStringList names;
        for (const QJsonObject &variant : variants) {
            names << variant.value("variant").toString();
            QCOMPARE(variant.value("status").toString(), "success");
            QCOMPARE(variant.value("temporaryOutputRemoved").toBool(), true);
        }
        QCOMPARE(names, QStringList({"all_features", "without_freetsa", "without_blockchain",
                                     "without_both"}));
        const QStringList order = sequenceOrder(variants);
        // names is in the fixed order, so the variant compressed first is the one at index
        // residue: without_freetsa for 1 and without_blockchain for 2.
        QCOMPARE(order.first(), names[residue]);
        QVERIFY(order != previousOrder);
        previousOrder = order;
        // Six required files, three FreeTSA files and one blockchain file. Taking out FreeTSA
        // leaves 7, and taking out both services leaves 6.
        QCOMPARE(variants[0].value("inputFileCount").toInt(), 10);
        QCOMPARE(strings(variants[0].value("excludedPaths")), QStringList());
        const QStringList freeTsaFiles{outcome.tsq, outcome.tsqText, outcome.tsr};
        QCOMPARE(strings(variants[1].value("excludedPaths")), freeTsaFiles);
        QCOMPARE(variants[1].value("inputFileCount").toInt(), 7);
        QCOMPARE(strings(variants[2].value("excludedPaths")), QStringList{outcome.blockchainRaw});
        QCOMPARE(strings(variants[3].value("excludedPaths")),
                 freeTsaFiles + QStringList{outcome.blockchainRaw});
        QCOMPARE(variants[3].value("inputFileCount").toInt(), 6);

        const QList<QJsonObject> counterfactuals = recordsOfFeature(logged, "freetsa")
            + recordsOfFeature(logged, "blockchain")
            + recordsOfFeature(logged, "timestamp_features");
        QCOMPARE(counterfactuals.size(), 3);
        // The four variant records come first in the log, so what follows them is the three
        // comparisons and then the final package.
        QCOMPARE(timingFeatures(logged.mid(4)),
                 QStringList({"freetsa", "blockchain", "timestamp_features", "final_package"}));
        QCOMPARE(strings(counterfactuals[0].value("removedFromPackage")), freeTsaFiles);
        QCOMPARE(strings(counterfactuals[0].value("removedFromFilesystem")), freeTsaFiles);
        QCOMPARE(strings(counterfactuals[1].value("removedFromFilesystem")),
                 QStringList{outcome.blockchainRaw});
        // The 50 ms of the whole timestamp stage plus the 4 ms of the custody event, which is
        // written outside the stage.
        QCOMPARE(counterfactuals[2].value("featureWorkNs").toInteger(), 54 * Ms);
        QCOMPARE(counterfactuals[2].value("directSavingsNs").toInteger(), 54 * Ms);
        for (const QJsonObject &counterfactual : counterfactuals)
            QCOMPARE(counterfactual.value("status").toString(), "success");

        const QJsonObject finalPackage = logged.last();
        QCOMPARE(finalPackage.value("counterfactualPackageMeasured").toBool(), true);
        QCOMPARE(finalPackage.value("temporaryDirectoryRemoved").toBool(), true);
        const QString folder = finalPackage.value("temporaryDirectoryPath").toString();
        // The benchmark works in a folder of its own directly below the root, so the root must be
        // left empty once that folder is removed.
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(tempRoot).absoluteFilePath());
        QVERIFY(QFileInfo(folder).fileName().startsWith("evidence-package-timing-"));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(finalPackage.value("counterfactualBenchmarkNs").toInteger() > 0);
        QVERIFY(!finalPackage.contains("counterfactualStatus"));
        QCOMPARE(QDir(tempRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

// A temporary folder that cannot be made fails every variant; the records
// are still written and say nothing was measured.
void tst_FinalizationTimingRecords::benchmarkWithoutTemporaryFolder_data()
{
    QTest::addColumn<QString>("tempRoot");
    // The test puts a regular file at "occupied", so no folder can be created beneath it.
    QTest::newRow("root under a file") << "occupied/temp";
    QTest::newRow("no root") << QString();
}

void tst_FinalizationTimingRecords::benchmarkWithoutTemporaryFolder()
{
    QFETCH(QString, tempRoot);
    TimestampStageOutcome outcome = writeEvidence({});
    const FinalPackageFigures package = builtPackage(outcome, false);
    FinalizationTimingRecords records(EvidenceId, outcome);
    records.settle(settleFreeTsa(outcome, true, true, {}), package);
    putFile(path("occupied"), "a file where the folder should be");
    Bit7zWrapper archiver(QStringLiteral("test"));
    LogCapture capture;

    // The empty root must reach the benchmark unchanged. Passed through path() it would become the
    // test folder, which exists and is writable, and the failure under test would not happen.
    records.measureCounterfactual(&archiver, tempRoot.isEmpty() ? tempRoot : path(tempRoot));
    records.logFinalPackage();

    const QList<QJsonObject> logged = capturedTimingRecords(capture);
    // The sequence of records is the same as after a benchmark that worked; the failure shows in
    // the statuses and not in missing records.
    QCOMPARE(timingFeatures(logged),
             QStringList({"final_package_counterfactual", "final_package_counterfactual",
                          "final_package_counterfactual", "final_package_counterfactual",
                          "freetsa", "blockchain", "timestamp_features", "final_package"}));
    for (const QJsonObject &variant : logged.mid(0, 4)) {
        QCOMPARE(variant.value("status").toString(), "temporary_directory_failed");
        QCOMPARE(variant.value("attempted").toBool(), false);
    }
    for (const QJsonObject &counterfactual : logged.mid(4, 3)) {
        QCOMPARE(counterfactual.value("status").toString(), "package_benchmark_failed");
        // The time spent on the features was measured during the finalisation, so it is still
        // reported when the package comparison has failed.
        QVERIFY(counterfactual.contains("featureWorkNs"));
    }
    QCOMPARE(logged.last().value("counterfactualPackageMeasured").toBool(), false);
    // False here means that there was no folder to remove, not that one was left behind.
    QCOMPARE(logged.last().value("temporaryDirectoryRemoved").toBool(), false);
    QCOMPARE(readFile(path("occupied")), QByteArray("a file where the folder should be"));
    // With an empty root, a relative folder name would end up in the current directory. Hidden
    // entries are included in the search so that nothing with the benchmark's prefix is
    // overlooked.
    QCOMPARE(QDir::current().entryList({QStringLiteral("evidence-package-timing-*")},
                                       QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file has to be
// included because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_FinalizationTimingRecords)
#include "tst_finalizationtimingrecords.moc"

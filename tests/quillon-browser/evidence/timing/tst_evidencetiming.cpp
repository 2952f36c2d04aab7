/*
 * Drives the three evidence timing loggers and checks the lines they write. A LogCapture is set up
 * before the logger is called; timingRecords then parses the JSON behind the prefix, and the
 * result is compared as a whole object, so a missing, extra or changed member fails the test.
 * Expected objects go through envelope, which states the shared members in one place. The line
 * format is checked on raw text instead, and the BrowserLog test reads the log file. Logging
 * filter rules are process-wide, so cleanup resets them between tests.
 */
#include "evidence/timing/evidencetiming.h"
#include "evidence/timing/packagebenchmarktiming.h"
#include "process/startup/browserlog.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

// Stands for any category other than the timing one. With logging switched off its info line must
// vanish while the timing record stays.
Q_LOGGING_CATEGORY(lcTestUnrelated, "norva.unrelated")

namespace {

const QString EvidenceId = QStringLiteral("E-20261218-022300000UTC");
// The trailing space belongs to the prefix: cutting off Prefix.size() characters leaves text that
// starts at the opening brace.
const QString Prefix = QStringLiteral("EvidenceTiming ");
// Free text handed to the counterfactual logger, expected back unchanged under
// "directSavingsAssumption".
const QString Assumption = QStringLiteral("the service call is removed with the feature");

// The objects of every "EvidenceTiming" message, in the order written.
QList<QJsonObject> timingRecords(const LogCapture &capture)
{
    QList<QJsonObject> records;
    // Lines without the prefix are skipped. A line that has the prefix but broken JSON still adds
    // an empty object, so it is counted and then fails the comparison instead of disappearing.
    for (const QString &message : capture.messages()) {
        if (message.startsWith(Prefix))
            records.append(QJsonDocument::fromJson(message.mid(Prefix.size()).toUtf8()).object());
    }
    return records;
}

// Builds a measurement of an attempted run. The flag sets five fields together: status, output
// size, both success flags and the removal of the temporary output. A failed run therefore reports
// 0 output bytes and a temporary output that was not removed, while attempted stays true.
PackageCompressionMeasurement measurement(const QString &variant, bool compressed,
                                          qint64 elapsedNs)
{
    PackageCompressionMeasurement result;
    result.variantName = variant;
    result.temporaryOutputPath = QStringLiteral("/tmp/bench/%1.7z").arg(variant);
    result.status = compressed ? QStringLiteral("success") : QStringLiteral("compression_failed");
    result.elapsedNs = elapsedNs;
    // Cut down to 32 bits this would read 1'073'741'824, so a narrowing anywhere on the way into
    // the JSON shows up in the comparison.
    result.inputBytes = 5'368'709'120; // beyond 32 bits
    result.outputBytes = compressed ? 1'048'576 : 0;
    // File count and sequence index differ from each other and from the fixed trial count of 1, so
    // members mixed up with one another do not pass.
    result.inputFileCount = 6;
    result.sequenceIndex = 2;
    result.attempted = true;
    result.compressionSucceeded = compressed;
    result.success = compressed;
    result.temporaryOutputRemoved = compressed;
    return result;
}

// Works on its own copy of the record. Since insert replaces a member of the same name, the three
// values set here win over whatever the record held.
QJsonObject envelope(QJsonObject record)
{
    record.insert(QStringLiteral("event"), QStringLiteral("evidence_timing"));
    record.insert(QStringLiteral("schema"), 3);
    record.insert(QStringLiteral("scope"), QStringLiteral("evidence"));
    return record;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in "_data" is no test itself but fills
// the table for the slot of the same name, which then runs once per row.
class TestEvidenceTiming : public QObject
{
    Q_OBJECT

private slots:
    // Called by Qt Test under this name after a test function has run, including one that failed
    // half-way.
    void cleanup();

    void envelopeReplacesMembers_data();
    void envelopeReplacesMembers();
    void lineIsCompactSortedJson();
    void disabledCategoryWritesNothing_data();
    void disabledCategoryWritesNothing();
    void browserLogKeepsRecordsWithLoggingOff();

    void variantRecord_data();
    void variantRecord();
    void counterfactualRecord_data();
    void counterfactualRecord();
    void millisecondsFollowNanoseconds();
};

void TestEvidenceTiming::cleanup()
{
    // setFilterRules replaces the rules set earlier, so a category switched off by one row is on
    // again for the next test.
    QLoggingCategory::setFilterRules(QString());
}

// The rows plant a wrong value under one of the reserved keys; the logger has to overwrite it.
void TestEvidenceTiming::envelopeReplacesMembers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("planted");

    QTest::newRow("older schema") << QStringLiteral("schema") << QJsonValue(2);
    // JSON equality tells the text "3" from the number 3, so a planted value that merely looks
    // right would still fail.
    QTest::newRow("schema as text") << QStringLiteral("schema") << QJsonValue(QStringLiteral("3"));
    QTest::newRow("newer schema") << QStringLiteral("schema") << QJsonValue(4);
    QTest::newRow("other event") << QStringLiteral("event") << QJsonValue(QStringLiteral("x"));
    // A member holding null does exist in the object. A logger that only filled in absent members
    // would leave it as null.
    QTest::newRow("null scope") << QStringLiteral("scope") << QJsonValue(QJsonValue::Null);
}

void TestEvidenceTiming::envelopeReplacesMembers()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, planted);
    // "feature" is the counterpart to the planted member: it is not reserved and must come through
    // untouched.
    const QJsonObject record{{key, planted}, {QStringLiteral("feature"), QStringLiteral("freetsa")}};
    const LogCapture capture;
    logEvidenceTiming(record);
    const QList<QJsonObject> records = timingRecords(capture);
    QCOMPARE(records.size(), 1);
    // The planted key appears in the expected object with the envelope's value only, so both a
    // surviving planted value and a lost "feature" are caught.
    QCOMPARE(records.first(),
             envelope(QJsonObject{{QStringLiteral("feature"), QStringLiteral("freetsa")}}));
}

void TestEvidenceTiming::lineIsCompactSortedJson()
{
    const LogCapture capture;
    // The keys are given out of order on purpose. QJsonObject sorts them by character code, which
    // puts "Upper" before "event" because capitals precede small letters.
    logEvidenceTiming(QJsonObject{{QStringLiteral("zeta"), 1},
                                  {QStringLiteral("Upper"), true},
                                  {QStringLiteral("name"), QStringLiteral("Prüfung a b")},
                                  {QStringLiteral("list"), QJsonArray{1, 2}}});
    const QStringList lines = capture.messagesContaining(QStringLiteral("EvidenceTiming"));
    QCOMPARE(lines.size(), 1);
    // Compared as text because parsing would hide what matters here: no spaces between members, no
    // quotes around or escapes within the printed JSON, and the "ü" written as itself.
    QCOMPARE(lines.first(),
             QStringLiteral("EvidenceTiming {\"Upper\":true,\"event\":\"evidence_timing\","
                            "\"list\":[1,2],\"name\":\"Prüfung a b\",\"schema\":3,"
                            "\"scope\":\"evidence\",\"zeta\":1}"));
}

// The rows together fix the message level. Switching off debug leaves the record in place and
// switching off info removes it, so it is written at info level. The rule without a level covers
// the category at all levels.
void TestEvidenceTiming::disabledCategoryWritesNothing_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<bool>("written");

    QTest::newRow("default") << QString() << true;
    QTest::newRow("debug off") << QStringLiteral("sablonet.evidence.timing.debug=false") << true;
    QTest::newRow("info off") << QStringLiteral("sablonet.evidence.timing.info=false") << false;
    QTest::newRow("category off") << QStringLiteral("sablonet.evidence.timing=false") << false;
}

void TestEvidenceTiming::disabledCategoryWritesNothing()
{
    QFETCH(QString, rules);
    QFETCH(bool, written);
    // The rules have to be in force before the call, as the category is asked at the moment of
    // logging.
    QLoggingCategory::setFilterRules(rules);
    const LogCapture capture;
    logEvidenceTiming(QJsonObject{{QStringLiteral("feature"), QStringLiteral("blockchain")}});
    // Searches for the event name anywhere in the messages, so a record written without the usual
    // prefix would be counted too.
    QCOMPARE(capture.messagesContaining(QStringLiteral("evidence_timing")).size(),
             written ? 1 : 0);
}

// With ordinary logging switched off the log file must still receive timing records. The order
// matters: the file is opened and logging disabled before the handler is installed, so the two
// messages below are the first to pass through it in that state.
void TestEvidenceTiming::browserLogKeepsRecordsWithLoggingOff()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(BrowserLog::open(dir.filePath(QStringLiteral("log"))));
    BrowserLog::setLoggingEnabled(false);
    BrowserLog::install();
    qCInfo(lcTestUnrelated) << "unrelated-info";
    logEvidenceTiming(QJsonObject{{QStringLiteral("feature"), QStringLiteral("final_package")}});
    // Puts Qt's default handler back, so nothing further is added to the file before it is read.
    // No check stands between install and this line, hence a failing check cannot leave the
    // handler installed.
    qInstallMessageHandler(nullptr);
    const QString text = QString::fromLocal8Bit(readFile(BrowserLog::filePath()));
    QVERIFY2(!text.contains(QStringLiteral("unrelated-info")), qPrintable(text));
    // Skipping empty parts keeps the newline at the end of the file from counting as a second
    // line.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Info: ")), qPrintable(lines.first()));
    // "event" sorts directly before "feature", so this opening is fixed whatever members follow.
    // What stands between the level and the prefix is left open.
    QVERIFY2(lines.first().contains(QStringLiteral(" EvidenceTiming {\"event\":\"evidence_timing\","
                                                   "\"feature\":\"final_package\",")),
             qPrintable(lines.first()));
}

void TestEvidenceTiming::variantRecord_data()
{
    QTest::addColumn<PackageCompressionMeasurement>("measured");
    QTest::addColumn<QStringList>("excluded");

    // Listed request first, reply second; one row below hands them over in reverse.
    const QStringList timestampFiles{QStringLiteral("/e/summary.tsq"),
                                     QStringLiteral("/e/summary.tsr")};
    QTest::newRow("all features, nothing excluded")
        << measurement(QStringLiteral("all_features"), true, 2'500'000) << QStringList();
    // The expected array is built from the same reversed list and JSON arrays compare by position,
    // so a logger that sorted the paths would fail here.
    QTest::newRow("without freetsa, order kept")
        << measurement(QStringLiteral("without_freetsa"), true, 1'900'000)
        << QStringList{timestampFiles.at(1), timestampFiles.at(0)};
    // A failure is recorded like a success. Its 700 ns must appear as 0.0007 ms and not be rounded
    // to zero.
    QTest::newRow("failed compression")
        << measurement(QStringLiteral("without_both"), false, 700) << timestampFiles;
    // A default-constructed measurement must also give a complete record, with the defaults as its
    // values.
    QTest::newRow("never attempted") << PackageCompressionMeasurement() << QStringList();
}

void TestEvidenceTiming::variantRecord()
{
    QFETCH(PackageCompressionMeasurement, measured);
    QFETCH(QStringList, excluded);
    const LogCapture capture;
    logPackageVariantTiming(EvidenceId, measured, excluded);
    const QList<QJsonObject> records = timingRecords(capture);
    QCOMPARE(records.size(), 1);
    // Most members are taken from the measurement of the row, so one literal serves the four rows.
    // The trial count and the two flags for cache control and progress callback are constants of
    // the record. The milliseconds come from a floating-point division: 2'500'000 ns gives 2.5.
    const QJsonObject expected = envelope(QJsonObject{
        {QStringLiteral("evidenceId"), EvidenceId},
        {QStringLiteral("feature"), QStringLiteral("final_package_counterfactual")},
        {QStringLiteral("variant"), measured.variantName},
        {QStringLiteral("phase"), QStringLiteral("terminal")},
        {QStringLiteral("measurement"), QStringLiteral("controlled_package_no_progress")},
        {QStringLiteral("attempted"), measured.attempted},
        {QStringLiteral("compressionSucceeded"), measured.compressionSucceeded},
        {QStringLiteral("success"), measured.success},
        {QStringLiteral("status"), measured.status},
        {QStringLiteral("elapsedNs"), measured.elapsedNs},
        {QStringLiteral("elapsedMs"), measured.elapsedNs / 1e6},
        {QStringLiteral("inputFileCount"), measured.inputFileCount},
        {QStringLiteral("inputBytes"), measured.inputBytes},
        {QStringLiteral("outputBytes"), measured.outputBytes},
        {QStringLiteral("trialCount"), 1},
        {QStringLiteral("sequenceIndex"), measured.sequenceIndex},
        {QStringLiteral("cacheControlled"), false},
        {QStringLiteral("progressCallbackIncluded"), false},
        {QStringLiteral("excludedPaths"), QJsonArray::fromStringList(excluded)},
        {QStringLiteral("temporaryOutputPath"), measured.temporaryOutputPath},
        {QStringLiteral("temporaryOutputRemoved"), measured.temporaryOutputRemoved}});
    // Compared as a whole, so a member newly added to the logger has to be added to the literal
    // above as well.
    QCOMPARE(records.first(), expected);
}

// Savings are the reference time minus the variant time. The last two columns say whether both
// packages were compressed and what the difference is; where one failed, the 0 is a filler that
// the test does not read.
void TestEvidenceTiming::counterfactualRecord_data()
{
    QTest::addColumn<PackageCompressionMeasurement>("reference");
    QTest::addColumn<PackageCompressionMeasurement>("variant");
    QTest::addColumn<bool>("measured");
    QTest::addColumn<qint64>("packageSavingsNs");

    // The reference takes 3'000'000 ns in each row, so only the variant's time decides the
    // savings.
    const auto all = [](bool compressed) {
        return measurement(QStringLiteral("all_features"), compressed, 3'000'000);
    };
    const auto without = [](bool compressed, qint64 elapsedNs) {
        return measurement(QStringLiteral("without_freetsa"), compressed, elapsedNs);
    };
    // 3'000'000 - 2'000'000 leaves 1'000'000 ns saved.
    QTest::newRow("variant faster") << all(true) << without(true, 2'000'000) << true
                                    << qint64(1'000'000);
    // 3'000'000 - 3'400'000 gives -400'000 ns. The loss has to be reported as such and not clamped
    // to zero.
    QTest::newRow("variant slower, negative savings")
        << all(true) << without(true, 3'400'000) << true << qint64(-400'000);
    QTest::newRow("variant failed") << all(true) << without(false, 10) << false << qint64(0);
    QTest::newRow("reference failed") << all(false) << without(true, 2'000'000) << false
                                      << qint64(0);
}

void TestEvidenceTiming::counterfactualRecord()
{
    QFETCH(PackageCompressionMeasurement, reference);
    QFETCH(PackageCompressionMeasurement, variant);
    QFETCH(bool, measured);
    QFETCH(qint64, packageSavingsNs);
    // Feature work and direct savings differ, so one written in place of the other is noticed.
    // Only the direct savings enter the total further down.
    const qint64 featureWorkNs = 900'000;
    const qint64 directSavingsNs = 600'000;
    const QStringList fromPackage{QStringLiteral("/e/summary.tsq"), QStringLiteral("/e/summary.tsr")};
    // Shorter than the package list, so that the two lists cannot be exchanged without failing.
    const QStringList fromFilesystem{QStringLiteral("/e/summary.tsr")};
    const LogCapture capture;
    logFeatureCounterfactual(EvidenceId, reference, QStringLiteral("freetsa"),
                             QStringLiteral("without_freetsa"), featureWorkNs, directSavingsNs,
                             Assumption, variant, fromPackage, fromFilesystem);
    const QList<QJsonObject> records = timingRecords(capture);
    QCOMPARE(records.size(), 1);
    QJsonObject expected = envelope(QJsonObject{
        {QStringLiteral("evidenceId"), EvidenceId},
        {QStringLiteral("feature"), QStringLiteral("freetsa")},
        {QStringLiteral("variant"), QStringLiteral("without_freetsa")},
        {QStringLiteral("phase"), QStringLiteral("counterfactual")},
        {QStringLiteral("measurement"), QStringLiteral("parallel_aware_component_sum")},
        {QStringLiteral("measurementScope"),
         QStringLiteral("measured feature-specific preflight, parallel completion offsets, and "
                        "removable post-join work plus one controlled no-progress package "
                        "pair; not a feature-off end-to-end execution")},
        {QStringLiteral("attempted"), true},
        {QStringLiteral("success"), measured},
        {QStringLiteral("status"), measured ? QStringLiteral("success")
                                            : QStringLiteral("package_benchmark_failed")},
        {QStringLiteral("totalSavingsAvailable"), measured},
        {QStringLiteral("packageSavingsAvailable"), measured},
        {QStringLiteral("directSavingsNs"), directSavingsNs},
        {QStringLiteral("directSavingsMs"), 0.6},
        {QStringLiteral("featureWorkNs"), featureWorkNs},
        {QStringLiteral("featureWorkMs"), 0.9},
        {QStringLiteral("benchmarkAllPackageNs"), reference.elapsedNs},
        {QStringLiteral("counterfactualPackageNs"), variant.elapsedNs},
        {QStringLiteral("counterfactualPackageMeasured"), measured},
        {QStringLiteral("featureOffExecutionMeasured"), false},
        {QStringLiteral("parallelExecution"), true},
        {QStringLiteral("parallelOverlapAccounted"), true},
        {QStringLiteral("criticalPathInputsMeasured"), true},
        {QStringLiteral("criticalPathSavingsEstimated"), true},
        {QStringLiteral("directSavingsAssumption"), Assumption},
        {QStringLiteral("trialCount"), 1},
        {QStringLiteral("cacheControlled"), false},
        {QStringLiteral("progressCallbackIncluded"), false},
        {QStringLiteral("removedFromPackage"), QJsonArray::fromStringList(fromPackage)},
        {QStringLiteral("removedFromFilesystem"), QJsonArray::fromStringList(fromFilesystem)}});
    // These six members exist only if both compressions succeeded; after a failure they must be
    // absent, not zero. For the faster variant the total is 600'000 + 1'000'000 = 1'600'000 ns, or
    // 1.6 ms; for the slower one 600'000 - 400'000 = 200'000 ns, or 0.2 ms.
    if (measured) {
        const qint64 total = directSavingsNs + packageSavingsNs;
        expected.insert(QStringLiteral("elapsedNs"), total);
        expected.insert(QStringLiteral("elapsedMs"), total / 1e6);
        expected.insert(QStringLiteral("measuredComponentSumNs"), total);
        expected.insert(QStringLiteral("measuredComponentSumMs"), total / 1e6);
        expected.insert(QStringLiteral("packageSavingsNs"), packageSavingsNs);
        expected.insert(QStringLiteral("packageSavingsMs"), packageSavingsNs / 1e6);
    }
    QCOMPARE(records.first(), expected);
}

// Every "...Ms" member read back from the line equals its "...Ns" member
// divided by a million, also for values that are not whole milliseconds.
void TestEvidenceTiming::millisecondsFollowNanoseconds()
{
    const LogCapture capture;
    logPackageVariantTiming(EvidenceId, measurement(QStringLiteral("all_features"), true, 1'234'567),
                            {});
    // Both measurements succeed, so the optional members are present and checked too. The package
    // savings are 7'000'001 - 7'654'321 = -654'320 ns, and with the -3 of direct savings the total
    // is -654'323 ns, or -0.654323 ms.
    logFeatureCounterfactual(EvidenceId,
                             measurement(QStringLiteral("all_features"), true, 7'000'001),
                             QStringLiteral("timestamp_features"), QStringLiteral("without_both"),
                             123'456'789'012, -3, Assumption,
                             measurement(QStringLiteral("without_both"), true, 7'654'321), {}, {});
    const QList<QJsonObject> records = timingRecords(capture);
    QCOMPARE(records.size(), 2);
    int pairs = 0;
    for (const QJsonObject &record : records) {
        for (auto member = record.begin(); member != record.end(); ++member) {
            if (!member.key().endsWith(QLatin1String("Ms")))
                continue;
            QString nanoKey = member.key();
            // Swaps the last two characters only: "elapsedMs" becomes "elapsedNs".
            nanoKey.replace(nanoKey.size() - 2, 2, QStringLiteral("Ns"));
            QVERIFY2(record.contains(nanoKey), qPrintable(nanoKey));
            // Read as a 64-bit integer, since 123'456'789'012 does not fit into 32 bits.
            const qint64 nanoseconds = record.value(nanoKey).toInteger();
            // QCOMPARE allows a tiny relative difference between doubles, so a rounding in the
            // last digit is accepted and a rounding to whole milliseconds is not.
            QCOMPARE(member.value().toDouble(), static_cast<double>(nanoseconds) / 1e6);
            ++pairs;
        }
    }
    // Without this the test would pass if no member name ended in "Ms" any more.
    QVERIFY(pairs > 0);
}

// Runs with a core application only; no test here needs a window or a display.
QTEST_GUILESS_MAIN(TestEvidenceTiming)
#include "tst_evidencetiming.moc"

#include "traffic/timelines/cookietimelinerecorder.h"

#include "cookieartifactcheck.h"
#include "cookietimelinerecords.h"
#include "otherthread.h"
#include "sqlite3program.h"
#include "timelinesealingprobe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

// The recorder's own records and states, read back from the artifact with the sqlite3
// program: the session's opening and closing records, how a later run continues the
// numbering, error reporting and finalisation.
class tst_CookieTimelineRecorder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sessionStart_data();
    void sessionStart();
    void sessionEndClosesTheRun();
    void reportErrorSignals();
    void statusTransitions();
    void finalizeTwice();
    void finalizeFromWorkerThread();
    void failingWriterFailsFinalization();
    void requestedSealingLeavesTheThreadFree();
    void finalizeWaitsForARequestedSealing();

private:
    QString artifactPath() const { return m_dir->filePath(QStringLiteral("cookies.sqlite")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// One earlier run on the artifact: its SESSION_START and SESSION_END.
QString writeEarlierRun(const QString &path)
{
    CookieTimelineRecorder recorder(path, nullptr, 10);
    if (!recorder.finalize())
        return {};
    return CookieTimelineRecords::stored(path).value(0).value(QLatin1String("runId")).toString();
}

// A row another tool added after the earlier run, ending the stored numbering at 41.
bool appendRowWithSequence41(const QString &path)
{
    bool ok = false;
    runSqlite3(path,
               QStringLiteral("INSERT INTO timeline_records (sequence, schema_version, "
                              "record_type, run_id, observed_at_utc, monotonic_milliseconds, "
                              "evidence_json) VALUES (41, 2, 'CONTROL', 'other-run', '', 0, "
                              "'{}')"),
               &ok, false);
    return ok;
}

// An artifact of one earlier run and then as many records of about 2 KB, so that sealing
// it takes the writer a while; the numbering ends at records + 2.
bool writeLargeEarlierTimeline(const QString &path, int records)
{
    if (writeEarlierRun(path).isEmpty())
        return false;
    bool ok = false;
    runSqlite3(path,
               QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < %1) INSERT INTO timeline_records (sequence, "
                              "schema_version, record_type, run_id, observed_at_utc, "
                              "monotonic_milliseconds, evidence_json) SELECT i, 2, 'CONTROL', "
                              "'earlier-bulk', '', i, hex(randomblob(1000)) FROM n")
                   .arg(records + 2),
               &ok, false);
    return ok;
}

// The members every record of this recorder carries.
void verifyBaseMembers(const QJsonObject &record, const QString &runId)
{
    static const QRegularExpression utcTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    QCOMPARE(record.value("schemaVersion").toInt(), 2);
    QCOMPARE(record.value("recordType").toString(), QStringLiteral("CONTROL"));
    QCOMPARE(record.value("runId").toString(), runId);
    QVERIFY2(utcTime.match(record.value("observedAtUtc").toString()).hasMatch(),
             qPrintable(record.value("observedAtUtc").toString()));
    QVERIFY(record.value("monotonicMilliseconds").isDouble());
    QVERIFY(record.value("monotonicMilliseconds").toInteger() >= 0);
    QVERIFY(!record.contains("profileId"));
}

} // namespace

void tst_CookieTimelineRecorder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_CookieTimelineRecorder::sessionStart_data()
{
    QTest::addColumn<int>("earlierRuns");
    QTest::addColumn<bool>("appendSequence41");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<qint64>("expectedSequence");

    QTest::newRow("new artifact") << 0 << false << 2000 << qint64(1);
    QTest::newRow("negative capacity") << 0 << false << -5 << qint64(1);
    QTest::newRow("after an earlier run") << 1 << false << 2000 << qint64(3);
    QTest::newRow("after two earlier runs") << 2 << false << 2000 << qint64(5);
    QTest::newRow("last stored sequence 41") << 1 << true << 2000 << qint64(42);
}

void tst_CookieTimelineRecorder::sessionStart()
{
    QFETCH(int, earlierRuns);
    QFETCH(bool, appendSequence41);
    QFETCH(int, capacity);
    QFETCH(qint64, expectedSequence);

    QStringList earlierRunIds;
    for (int run = 0; run < earlierRuns; ++run)
        earlierRunIds << writeEarlierRun(artifactPath());
    QVERIFY(!earlierRunIds.contains(QString()));
    if (appendSequence41)
        QVERIFY(appendRowWithSequence41(artifactPath()));
    const int storedBefore = int(CookieTimelineRecords::stored(artifactPath()).size());

    CookieTimelineRecorder recorder(artifactPath(), nullptr, capacity);
    QCOMPARE(recorder.status(), QStringLiteral("recording"));
    QCOMPARE(recorder.rowCount(), 0);
    QVERIFY(recorder.finalize());

    const QList<QJsonObject> records = CookieTimelineRecords::stored(artifactPath());
    QCOMPARE(records.size(), storedBefore + 2);
    const QJsonObject start = records.at(storedBefore);
    const QString runId = start.value("runId").toString();
    QVERIFY(!QUuid::fromString(runId).isNull());
    QCOMPARE(runId.size(), 36);
    QVERIFY(!earlierRunIds.contains(runId));
    verifyBaseMembers(start, runId);
    QCOMPARE(start.value("controlType").toString(), QStringLiteral("SESSION_START"));
    QCOMPARE(start.value("sequence").toInteger(), expectedSequence);

    const QJsonObject details = start.value("details").toObject();
    QCOMPARE(details.value("continuedExistingFile").toBool(), expectedSequence > 1);
    QCOMPARE(details.value("continuedFromSequence").toInteger(), expectedSequence - 1);
    QCOMPARE(details.value("guiRowCapacity").toInt(), capacity);
    QCOMPARE(details.value("format").toString(), QStringLiteral("SQLite"));
    QCOMPARE(details.value("sqliteSchemaVersion").toInt(), 1);
    QCOMPARE(details.value("sqliteFileName").toString(), QStringLiteral("cookies.sqlite"));
    QCOMPARE(details.value("captureFidelity").toString(), recorder.captureFidelity());
    QCOMPARE(details.value("canonicalCookieApi"), QJsonValue(false));
    QCOMPARE(details.value("startupSnapshotAvailable"), QJsonValue(true));
    QCOMPARE(details.value("semanticDerivation").toString(),
             QStringLiteral("engine-bridge-observed-or-inferred-change-cause"));
}

void tst_CookieTimelineRecorder::sessionEndClosesTheRun()
{
    {
        CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
        QVERIFY(recorder.finalize());
        QVERIFY(recorder.sqliteFinalized());
        QCOMPARE(recorder.sqliteFinalizationError(), QString());
        QCOMPARE(recorder.sqliteOutputPath(), artifactPath());
    }
    const QList<QJsonObject> records = CookieTimelineRecords::stored(artifactPath());
    QCOMPARE(records.size(), 2);
    const QJsonObject end = records.at(1);
    verifyBaseMembers(end, records.at(0).value("runId").toString());
    QCOMPARE(end.value("controlType").toString(), QStringLiteral("SESSION_END"));
    QCOMPARE(end.value("sequence").toInteger(), 2);
    QVERIFY(!end.contains("details"));
    QCOMPARE(CookieArtifactCheck::sealingViolations(artifactPath()), QStringList());
}

void tst_CookieTimelineRecorder::reportErrorSignals()
{
    // Declared first: the recorder's destructor still emits into it.
    QStringList emitted;
    CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
    connect(&recorder, &CookieTimelineRecorder::lastErrorChanged, this,
            [&emitted] { emitted << QStringLiteral("lastErrorChanged"); });
    connect(&recorder, &CookieTimelineRecorder::statusChanged, this,
            [&emitted] { emitted << QStringLiteral("statusChanged"); });
    connect(&recorder, &CookieTimelineRecorder::writeError, this,
            [&emitted](const QString &message) {
                emitted << QStringLiteral("writeError ") + message;
            });

    const struct
    {
        QString message;
        QStringList signalsExpected;
        QString lastError;
    } steps[] = {
        {QString(), {}, QString()},
        {QStringLiteral("disk full"),
         {QStringLiteral("lastErrorChanged"), QStringLiteral("statusChanged"),
          QStringLiteral("writeError disk full")},
         QStringLiteral("disk full")},
        {QStringLiteral("disk full"), {QStringLiteral("writeError disk full")},
         QStringLiteral("disk full")},
        {QString(), {}, QStringLiteral("disk full")},
        {QStringLiteral("locked"),
         {QStringLiteral("lastErrorChanged"), QStringLiteral("writeError locked")},
         QStringLiteral("locked")},
    };
    for (const auto &step : steps) {
        emitted.clear();
        recorder.reportError(step.message);
        QCOMPARE(emitted, step.signalsExpected);
        QCOMPARE(recorder.lastError(), step.lastError);
        QCOMPARE(recorder.status(), step.lastError.isEmpty() ? QStringLiteral("recording")
                                                             : QStringLiteral("error"));
    }
}

// An error while recording does not stop it, and a clean writer still ends "finalized".
void tst_CookieTimelineRecorder::statusTransitions()
{
    CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
    QSignalSpy statusSpy(&recorder, &CookieTimelineRecorder::statusChanged);
    QCOMPARE(recorder.status(), QStringLiteral("recording"));

    recorder.reportError(QStringLiteral("a passing error"));
    QCOMPARE(recorder.status(), QStringLiteral("error"));
    QCOMPARE(statusSpy.count(), 1);

    QVERIFY(recorder.finalize());
    QCOMPARE(recorder.status(), QStringLiteral("finalized"));
    QCOMPARE(statusSpy.count(), 2);
    QCOMPARE(recorder.lastError(), QStringLiteral("a passing error"));
    QVERIFY(recorder.sqliteFinalized());
}

void tst_CookieTimelineRecorder::finalizeTwice()
{
    CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
    QVERIFY(recorder.finalize());
    QSignalSpy statusSpy(&recorder, &CookieTimelineRecorder::statusChanged);

    QVERIFY(recorder.finalize());
    QCOMPARE(statusSpy.count(), 0);
    QCOMPARE(recorder.status(), QStringLiteral("finalized"));
    // Nothing is recorded after the end: an attachment is refused.
    QVERIFY(!recorder.attachProfile(nullptr, QStringLiteral("main")));
    QCOMPARE(recorder.lastError(),
             QStringLiteral("Cannot attach a profile after cookie timeline finalization"));
    QCOMPARE(CookieTimelineRecords::stored(artifactPath()).size(), 2);
    QCOMPARE(CookieArtifactCheck::sealingViolations(artifactPath()), QStringList());
}

void tst_CookieTimelineRecorder::finalizeFromWorkerThread()
{
    CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
    bool result = false;
    QVERIFY(runOnOtherThread([&recorder, &result] { result = recorder.finalize(); }));
    QVERIFY(result);
    QCOMPARE(recorder.status(), QStringLiteral("finalized"));
    QCOMPARE(recorder.finalize(), result);
    bool again = false;
    QVERIFY(runOnOtherThread([&recorder, &again] { again = recorder.finalize(); }));
    QCOMPARE(again, result);
    QCOMPARE(CookieTimelineRecords::stored(artifactPath()).size(), 2);
}

// A writer that cannot open its file (its folder is a regular file): the failure is reported
// while recording and once more at finalisation, and the artifact is never called finalised.
void tst_CookieTimelineRecorder::failingWriterFailsFinalization()
{
    QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = m_dir->filePath(QStringLiteral("blocker/cookies.sqlite"));
    CookieTimelineRecorder recorder(path, nullptr, 2000);
    QSignalSpy errorSpy(&recorder, &CookieTimelineRecorder::writeError);
    QTRY_VERIFY(errorSpy.count() >= 1);
    const QString reported = recorder.lastError();
    QVERIFY(!reported.isEmpty());
    QCOMPARE(recorder.status(), QStringLiteral("error"));

    const int before = int(errorSpy.count());
    QVERIFY(!recorder.finalize());
    QCOMPARE(recorder.status(), QStringLiteral("error"));
    QVERIFY(!recorder.sqliteFinalized());
    QVERIFY(!recorder.sqliteFinalizationError().isEmpty());
    QCOMPARE(errorSpy.count(), before + 1);
    QCOMPARE(errorSpy.last().at(0).toString(), recorder.sqliteFinalizationError());
    QVERIFY(!QFile::exists(path));
}

// The writer's thread seals while the recorder's thread goes on serving its events; the
// report comes after them, recording has ended at the request, and the records of the large
// file stay in their order and sealed.
void tst_CookieTimelineRecorder::requestedSealingLeavesTheThreadFree()
{
    constexpr int Earlier = 20000;
    QVERIFY(writeLargeEarlierTimeline(artifactPath(), Earlier));
    CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
    QSignalSpy reported(&recorder, &CookieTimelineRecorder::finalizationReported);
    const TimelineSealingProbe probe(&recorder);

    recorder.requestFinalization();
    QVERIFY(!recorder.attachProfile(nullptr, QStringLiteral("main")));
    QCOMPARE(recorder.lastError(),
             QStringLiteral("Cannot attach a profile after cookie timeline finalization"));
    QVERIFY(!recorder.sqliteFinalized());
    QVERIFY(reported.wait(60000));
    QVERIFY(probe.turnsBeforeReport() >= 1);
    QVERIFY(!probe.sealedAtFirstTurn());
    QCOMPARE(reported.count(), 1);
    QVERIFY(recorder.sqliteFinalized());
    QCOMPARE(recorder.status(), QStringLiteral("finalized"));
    QVERIFY(recorder.finalize());

    const QList<QJsonObject> own = CookieTimelineRecords::stored(artifactPath()).mid(Earlier + 2);
    QCOMPARE(own.size(), 2);
    QCOMPARE(own.at(0).value("controlType").toString(), QStringLiteral("SESSION_START"));
    QCOMPARE(own.at(0).value("sequence").toInteger(), qint64(Earlier + 3));
    QCOMPARE(own.at(1).value("controlType").toString(), QStringLiteral("SESSION_END"));
    QCOMPARE(TimelineSealingProbe<CookieTimelineRecorder>::rowsOutOfOrder(artifactPath()),
             QStringLiteral("0"));
    QCOMPARE(CookieArtifactCheck::sealingViolations(artifactPath()), QStringList());

    // A later request is answered as well, from the first outcome.
    recorder.requestFinalization();
    QVERIFY(reported.wait());
    QCOMPARE(reported.count(), 2);
    QVERIFY(recorder.sqliteFinalized());
}

// A finalize() while a requested sealing runs (the destructor's, say) waits for that
// sealing and answers its outcome; the report still comes, once.
void tst_CookieTimelineRecorder::finalizeWaitsForARequestedSealing()
{
    CookieTimelineRecorder recorder(artifactPath(), nullptr, 2000);
    QSignalSpy reported(&recorder, &CookieTimelineRecorder::finalizationReported);
    QSignalSpy status(&recorder, &CookieTimelineRecorder::statusChanged);
    recorder.requestFinalization();
    QVERIFY(recorder.finalize());
    QVERIFY(recorder.sqliteFinalized());
    QCOMPARE(status.count(), 1);
    QVERIFY(reported.wait());
    QCOMPARE(reported.count(), 1);
    QCOMPARE(status.count(), 1);
    const QList<QJsonObject> records = CookieTimelineRecords::stored(artifactPath());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).value("controlType").toString(), QStringLiteral("SESSION_END"));
    QCOMPARE(CookieArtifactCheck::sealingViolations(artifactPath()), QStringList());
}

QTEST_GUILESS_MAIN(tst_CookieTimelineRecorder)

#include "tst_cookietimelinerecorder.moc"

/*
 * Ends browser acquisition sessions in several ways (operator stop, automatic end, low disk space,
 * SIGTERM, maximum time, review) and checks the traces they leave. A test configures a
 * QuillonFixture, opens it to get the Quillon under test, asks for the end and then runs the
 * session loop, because the closing steps run there and not inside the call. Results are read back
 * from the SQLite custody table, the captured log and the counters of the shared BrowserHarness.
 * Configuration is set before the fixture is opened, and log captures start before the end is
 * asked for.
 */
#include "controller/quillon.h"

#include "browserharness.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "sessionloop.h"
#include "sqlite3program.h"
#include "process/startup/configuration.h"

#include "foundation/filedigests.h"
#include "foundation/timestamp.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <limits>

namespace {

// The wording is compared with whole custody rows, so a changed letter fails the tests. It shares
// the text "-Initiated Termination: " with SignalEnd, which lets signalEndNamesTheSignal find
// either record with one filter.
const QString OperatorEnd =
    QStringLiteral("User-Initiated Termination: The user manually ended the acquisition process.");
const QString AutomaticEnd =
    QStringLiteral("Auto-Close Post-Acquisition: The system automatically closed the session "
                   "after completing the acquisition.");
const QString SignalEnd = QStringLiteral(
    "Signal-Initiated Termination: The acquisition was ended by the SIGTERM signal.");
const QString LowDiskEnd =
    QStringLiteral("Acquisition closed by user after a low disk space warning.");

// The chain-of-custody rows as "type|description|evidence file", oldest first.
QStringList custodyRows(const QuillonFixture &fixture)
{
    // In SQLite, joining text with NULL gives NULL, so without ifnull a row that has no evidence
    // file would lose its type and description too. With it such a row ends in a bare '|', as in
    // "System|Session Closed|".
    return runSqlite3(fixture.databasePath(),
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' || "
                                     "ifnull(Evidence_Filename, '') FROM ChainOfCustody "
                                     "ORDER BY ID"));
}

// The rows from the first one that starts with the text on.
QStringList rowsFrom(const QStringList &rows, const QString &start)
{
    // Skips what was recorded before the end was asked for, so a test can compare the whole
    // remainder and also notice an extra row in the middle or at the tail. When no row matches,
    // the empty result fails a comparison with a non-empty list.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).startsWith(start))
            return rows.mid(i);
    }
    return {};
}

// The fixture's session with the closing artifacts chosen: the HAR, the screen
// video and both timelines (cookies and certificates).
Quillon *openWithArtifacts(QuillonFixture &fixture, bool har, bool video, bool timelines)
{
    // The choices are written before open(), so the session is opened with them in place. Cookies
    // and certificates share one flag here, which is why the tests expect either two sealings or
    // none.
    fixture.configuration()->applicationNetworkHar = har;
    fixture.configuration()->isVideoEnabled = video;
    fixture.configuration()->deepCookiesCollectionEnabled = timelines;
    fixture.configuration()->certificatesCollectionEnabled = timelines;
    return fixture.open();
}

// What the user or a timer asks for while the end waits: an end with that
// reason, -1 for SIGTERM, -2 for a screenshot.
void askDuringTheEnd(Quillon *quillon, int request)
{
    // The two negative values are markers of this helper and are not passed on; any other number
    // goes to endSession unchanged as the reason.
    if (request == -1)
        quillon->endSessionOnSignal(SIGTERM);
    else if (request == -2)
        quillon->screenshotScreen(false);
    else
        quillon->endSession(request);
}

int auditLines(const LogCapture &log, const QString &fragment)
{
    // Counts lines, not occurrences: a message must hold both the event name and the fragment.
    // Callers pass a piece of the JSON with its quotes, such as "alreadyEnding":true, so the
    // spacing of the logged JSON matters.
    return log.messagesContaining(QStringLiteral("acquisition_end_requested"))
        .filter(fragment)
        .size();
}

} // namespace

// QtTest finds the private slots by name: a slot ending in _data fills the table for the slot
// without that ending, which then runs once per row. Each test builds its own fixture.
class TestQuillonEndSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void endsWithTheRowsInOrder_data();
    void endsWithTheRowsInOrder();
    void secondStopWritesOnlyItsAuditLine();
    void requestsWhileSealingKeepTheOrder_data();
    void requestsWhileSealingKeepTheOrder();
    void artifactDigestLeavesTheEventLoopRunning_data();
    void artifactDigestLeavesTheEventLoopRunning();
    void dnsOverHttpsOutcomeIsRecorded_data();
    void dnsOverHttpsOutcomeIsRecorded();
    void signalEndNamesTheSignal_data();
    void signalEndNamesTheSignal();
    void reviewEndsWithoutCustodyEvents();
    void maximumTimeReached_data();
    void maximumTimeReached();
    void longMaximumTimeNeverEndsAtOnce_data();
    void longMaximumTimeNeverEndsAtOnce();
};

// The timelines' sealings and the review models' closing are the harness's.
void TestQuillonEndSession::initTestCase()
{
    // Set once, before the first test, so that sealings are counted in recorderFinalizes and the
    // review models' closing shows up in callsOf.
    TestNeighbours::useDoublesByDefault(TestNeighbours::Neighbour::Timelines
                                        | TestNeighbours::Neighbour::ReviewModels);
}

void TestQuillonEndSession::endsWithTheRowsInOrder_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("recordersSucceed");
    QTest::addColumn<bool>("har");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("timelines"); // cookie and certificate recorders

    QTest::newRow("operator, artifacts finalised")
        << 0 << OperatorEnd << true << true << false << true;
    QTest::newRow("automatic, artifacts refused")
        << 1 << AutomaticEnd << false << true << false << true;
    QTest::newRow("low disk space, no HAR") << 2 << LowDiskEnd << true << false << false << true;
    // Reason 7 has no text of its own and is expected to be recorded with the automatic
    // description, while the audit line still carries the 7.
    QTest::newRow("another reason, video without recorder")
        << 7 << AutomaticEnd << false << false << true << true;
    QTest::newRow("no timelines") << 0 << OperatorEnd << true << true << false << false;
}

void TestQuillonEndSession::endsWithTheRowsInOrder()
{
    QFETCH(int, reason);
    QFETCH(QString, description);
    QFETCH(bool, recordersSucceed);
    QFETCH(bool, har);
    QFETCH(bool, video);
    QFETCH(bool, timelines);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = openWithArtifacts(fixture, har, video, timelines);
    BrowserHarness &harness = BrowserHarness::instance();
    harness.recorderFinalizeSucceeds = recordersSucceed;
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);
    LogCapture log;

    // The call marks the session busy and returns. The checks before runSessionLoop rely on this:
    // "Session Closed" must still be missing, since it belongs to the work done later in the loop.
    quillon->endSession(reason);
    // QML sees the closing state before the blocking steps run.
    QVERIFY(quillon->isBusy());
    QCOMPARE(busy.size(), 1);
    QCOMPARE(quillon->busyText(), QStringLiteral("Closing Session"));
    QVERIFY(!custodyRows(fixture).filter(QStringLiteral("Session Closed")).size());
    QCOMPARE(runSessionLoop(30000), 0);

    // Builds the rows in the order the end must write them: the reason, a HAR failure if chosen,
    // cookies, certificates, then the closing row. For reason 0 the first is "System|", the
    // operator text and a final '|' for the absent evidence file.
    QStringList expected{QStringLiteral("System|") + description + '|'};
    // No finalized HAR file exists in these runs, so the exception row is expected whether or not
    // the recorders succeed. The failure must not stop the later steps.
    if (har) {
        expected << QStringLiteral("Exception|Application network acquisition (HAR) "
                                   "finalization failed: finalized output file is missing|");
    }
    // This count also bounds the loop below. Without the check, a run in which nothing was sealed
    // would skip the loop and leave the recorder rows out of the expectation.
    QCOMPARE(harness.recorderFinalizes.size(), timelines ? 2 : 0);
    const QStringList recorders{QStringLiteral("cookie"), QStringLiteral("tls")};
    const QStringList finalizedTexts{QStringLiteral("Browser cookie database finalized (SQLite)"),
                                     QStringLiteral("Browser TLS certificate database "
                                                    "finalized (SQLite)")};
    const QStringList failedTexts{QStringLiteral("Browser cookie database (SQLite) "
                                                 "finalization failed: "),
                                  QStringLiteral("Browser TLS certificate database (SQLite) "
                                                 "finalization failed: ")};
    // Index 0 is the cookie recorder and index 1 the certificate recorder; the three text lists
    // rely on that order.
    for (int i = 0; i < harness.recorderFinalizes.size(); ++i) {
        QCOMPARE(harness.recorderFinalizes.at(i).recorder, recorders.at(i));
        const QString path = harness.recorderFinalizes.at(i).path;
        QCOMPARE(QFileInfo(path).isFile(), recordersSucceed);
        // A success names the sealed file relative to the acquisition folder, with forward slashes
        // on every platform. A failure puts the recorder's error into the description and leaves
        // the evidence column empty.
        expected << (recordersSucceed
                         ? QStringLiteral("System|") + finalizedTexts.at(i) + '|'
                               + QDir::fromNativeSeparators(path).remove(
                                   fixture.acquisitionFolder())
                         : QStringLiteral("Exception|") + failedTexts.at(i)
                               + harness.recorderFinalizeError + '|');
    }
    expected << QStringLiteral("System|Session Closed|");
    const QStringList rows = custodyRows(fixture);
    // Comparing everything from the reason row on also proves that nothing was recorded after
    // "Session Closed".
    QCOMPARE(rowsFrom(rows, QStringLiteral("System|") + description), expected);
    // No recording was started, so even the row with video enabled must show no stop of the
    // recorder, no "Recording Ended" and a duration of 0.
    QVERIFY(rows.filter(QStringLiteral("Recording Ended")).isEmpty());
    QCOMPARE(harness.recorderStops + harness.recorderStopAndWaits, 0);
    QCOMPARE(sqlite3Value(fixture.databasePath(),
                          QStringLiteral("SELECT VideoDuration FROM AcquisitionMeta")),
             QStringLiteral("0"));

    // The end is stamped before "Session Closed" is recorded.
    const QDateTime end = TimeStamp::FromRawUTC(fixture.session()->sessionEnd());
    // Checked first, because the milliseconds of an invalid date would say nothing in the
    // comparison below.
    QVERIFY(end.isValid());
    const qint64 closedAt = sqlite3Value(fixture.databasePath(),
                                         QStringLiteral("SELECT TimeStamp_UTC FROM "
                                                        "ChainOfCustody WHERE Event_Description"
                                                        " = 'Session Closed'"))
                                .toLongLong();
    // Equality is allowed, since both times can fall within the same millisecond.
    QVERIFY2(end.toMSecsSinceEpoch() <= closedAt,
             qPrintable(fixture.session()->sessionEnd()));

    // The HTML activity file must have received the closing row too, so it has to be written to
    // after or together with that record.
    QFile html(fixture.storage()->ActivityHtmlFile());
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("Session Closed"));
    QCOMPARE(auditLines(log, QStringLiteral("\"reasonCode\":%1").arg(reason)), 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown requested")).size(),
             1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown drained")).size(), 1);
}

void TestQuillonEndSession::dnsOverHttpsOutcomeIsRecorded_data()
{
    // Null and empty differ here: the test branches on isNull(), so the default-constructed
    // QByteArray of the first row leaves the variable unset.
    QTest::addColumn<QByteArray>("asked"); // NORVA_DOH_TYPE; null: unset
    QTest::addColumn<int>("inForce");
    QTest::addColumn<QString>("recorded"); // the column's value; "absent": no column

    QTest::newRow("nothing asked") << QByteArray() << 0 << QStringLiteral("absent");
    QTest::newRow("secure only, not applied") << QByteArray("2") << 0 << QStringLiteral("0");
    QTest::newRow("fallback, not applied") << QByteArray("1") << 0 << QStringLiteral("0");
    QTest::newRow("secure only, applied") << QByteArray("2") << 2 << QStringLiteral("1");
}

// The report reads whether the engine applied the mode asked for.
void TestQuillonEndSession::dnsOverHttpsOutcomeIsRecorded()
{
    QFETCH(QByteArray, asked);
    QFETCH(int, inForce);
    QFETCH(QString, recorded);
    // The variable is set before the fixture is built and opened, so the whole session runs with
    // it.
    if (asked.isNull())
        qunsetenv("NORVA_DOH_TYPE");
    else
        qputenv("NORVA_DOH_TYPE", asked);
    // Declared before the fixture and so destroyed after it: the variable stays set during the
    // fixture's teardown. The guard also covers the early returns of failing checks, which would
    // otherwise leak the value into the next row.
    const auto restore = qScopeGuard([] { qunsetenv("NORVA_DOH_TYPE"); });
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    DnsMode mode;
    mode.secureMode = DnsMode::SecureDnsMode(inForce);
    fixture.setDnsMode(mode);
    Quillon *quillon = fixture.open();

    quillon->endSession(0);
    QCOMPARE(runSessionLoop(30000), 0);
    // Asks whether the column exists before reading it, as a SELECT on a missing column is an
    // error in SQLite. The result is a count, so "0" means that nothing was recorded because
    // nothing was asked for.
    const QString column = sqlite3Value(
        fixture.databasePath(),
        QStringLiteral("SELECT count(*) FROM pragma_table_info('AcquisitionMeta') "
                       "WHERE name = 'DnsOverHttpsApplied'"));
    if (recorded == QLatin1String("absent")) {
        QCOMPARE(column, QStringLiteral("0"));
        return;
    }
    QCOMPARE(sqlite3Value(fixture.databasePath(),
                          QStringLiteral("SELECT DnsOverHttpsApplied FROM AcquisitionMeta")),
             recorded);
}

void TestQuillonEndSession::secondStopWritesOnlyItsAuditLine()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    LogCapture log;

    // Three stops at different stages: the first starts the end, the second comes before the loop
    // has run any closing step, and the one with reason 1 comes after the session has closed.
    quillon->endSession(0);
    quillon->endSession(0);
    QCOMPARE(runSessionLoop(30000), 0);
    const QStringList rows = custodyRows(fixture);
    quillon->endSession(1);
    // Gives anything the late stop might have queued a chance to run before the rows are compared
    // with the earlier copy.
    EngineTestSupport::runEventLoop(300);

    QCOMPARE(custodyRows(fixture), rows);
    QCOMPARE(rows.filter(OperatorEnd).size(), 1);
    QCOMPARE(rows.filter(QStringLiteral("System|Session Closed|")).size(), 1);
    QCOMPARE(auditLines(log, QStringLiteral("\"alreadyEnding\":false")), 1);
    // One line for the second stop and one for the late stop; the first is counted by the "false"
    // check above.
    QCOMPARE(auditLines(log, QStringLiteral("\"alreadyEnding\":true")), 2);
    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown requested")).size(),
             1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown drained")).size(), 1);
}

void TestQuillonEndSession::requestsWhileSealingKeepTheOrder_data()
{
    QTest::addColumn<int>("sealing"); // the sealing during which the request comes, 0 or 1
    QTest::addColumn<int>("request"); // an end's reason, -1 for SIGTERM, -2 for a screenshot

    QTest::newRow("Stop while the cookies are sealed") << 0 << 0;
    QTest::newRow("automatic end while the certificates are sealed") << 1 << 1;
    QTest::newRow("signal while the cookies are sealed") << 0 << -1;
    QTest::newRow("screenshot while the certificates are sealed") << 1 << -2;
}

// The timelines are sealed while the event loop runs: what is asked for meanwhile finds the
// session ending, and the closing records keep their order.
void TestQuillonEndSession::requestsWhileSealingKeepTheOrder()
{
    QFETCH(int, sealing);
    QFETCH(int, request);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = openWithArtifacts(fixture, false, false, true);
    BrowserHarness &harness = BrowserHarness::instance();
    LogCapture log;
    int sealedBefore = -1;
    QStringList rowsBefore; // the custody rows when the request came
    // Runs in the middle of a sealing. The rows are read before the request is made, so they show
    // the state the request met and not its effects.
    const auto asked = [&, quillon, request] {
        sealedBefore = int(harness.recorderFinalizes.size());
        rowsBefore = custodyRows(fixture);
        askDuringTheEnd(quillon, request);
    };
    // For the second sealing, the hook of the first one installs the real request in its place.
    // The certificates' sealing then picks it up.
    if (sealing == 0)
        harness.whileSealing = asked;
    else
        harness.whileSealing = [&harness, asked] { harness.whileSealing = asked; };

    quillon->endSession(0);
    QCOMPARE(runSessionLoop(30000), 0);

    // The sealing in progress is already counted when the hook runs: 1 during the cookies (sealing
    // 0), 2 during the certificates (sealing 1).
    QCOMPARE(sealedBefore, sealing + 1);
    QCOMPARE(harness.recorderFinalizes.size(), 2);
    QStringList expected{QStringLiteral("System|") + OperatorEnd + '|'};
    const QStringList texts{QStringLiteral("Browser cookie database finalized (SQLite)"),
                            QStringLiteral("Browser TLS certificate database finalized (SQLite)")};
    for (int i = 0; i < texts.size(); ++i) {
        expected << QStringLiteral("System|") + texts.at(i) + '|'
                        + QDir::fromNativeSeparators(harness.recorderFinalizes.at(i).path)
                              .remove(fixture.acquisitionFolder());
    }
    expected << QStringLiteral("System|Session Closed|");
    QCOMPARE(rowsFrom(custodyRows(fixture), QStringLiteral("System|") + OperatorEnd), expected);
    // Nothing after the sealing ran before its report.
    QCOMPARE(rowsFrom(rowsBefore, QStringLiteral("System|") + OperatorEnd),
             expected.mid(0, sealing + 1));
    // A screenshot is no request to end, so it leaves no audit line; the other requests leave one,
    // marked as coming too late.
    QCOMPARE(auditLines(log, QStringLiteral("\"alreadyEnding\":true")), request == -2 ? 0 : 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown drained")).size(), 1);
}

void TestQuillonEndSession::artifactDigestLeavesTheEventLoopRunning_data()
{
    QTest::addColumn<int>("request"); // as askDuringTheEnd takes it

    QTest::newRow("Stop") << 0;
    QTest::newRow("automatic end") << 1;
    QTest::newRow("signal") << -1;
    QTest::newRow("screenshot") << -2;
}

// The sealed cookie database is digested on the pool: with every pool thread
// held, the event loop goes on (what is asked for is handled and finds the
// session ending) while nothing after the digest has run; once the pool is
// free the records follow in order with the file's digests.
void TestQuillonEndSession::artifactDigestLeavesTheEventLoopRunning()
{
    QFETCH(int, request);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = openWithArtifacts(fixture, false, false, true);
    BrowserHarness &harness = BrowserHarness::instance();
    LogCapture log;
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore started;
    QSemaphore release;
    QStringList rowsWhileHeld;
    qsizetype sealingsWhileHeld = -1;
    // Starts one blocking task per pool thread and returns when all of them are running. Without
    // the wait on started, the digest could still get a thread and finish before the snapshot is
    // taken.
    const auto holdPool = [pool, &started, &release] {
        for (int i = 0; i < pool->maxThreadCount(); ++i) {
            pool->start([&started, &release] {
                started.release();
                release.acquire();
            });
        }
        started.acquire(pool->maxThreadCount());
    };
    // Queued behind the cookie sealing's report, so it runs once the digest
    // was asked for.
    const auto whileDigestHeld = [&, quillon, request] {
        rowsWhileHeld = custodyRows(fixture);
        sealingsWhileHeld = harness.recorderFinalizes.size();
        askDuringTheEnd(quillon, request);
        // This runs on the event loop and is what frees the pool. If the end waited for the digest
        // by blocking that loop, this line would not be reached and the test could not finish.
        release.release(pool->maxThreadCount());
    };
    harness.whileSealing = [holdPool, whileDigestHeld, quillon] {
        holdPool();
        QMetaObject::invokeMethod(quillon, whileDigestHeld, Qt::QueuedConnection);
    };

    quillon->endSession(0);
    QCOMPARE(runSessionLoop(30000), 0);

    // The certificates' sealing must wait for the cookie digest, so one sealing is counted and the
    // cookie row is still missing.
    QCOMPARE(sealingsWhileHeld, 1);
    QCOMPARE(rowsFrom(rowsWhileHeld, QStringLiteral("System|") + OperatorEnd),
             QStringList{QStringLiteral("System|") + OperatorEnd + '|'});
    QCOMPARE(auditLines(log, QStringLiteral("\"alreadyEnding\":true")), request == -2 ? 0 : 1);
    QCOMPARE(harness.recorderFinalizes.size(), 2);
    // These rows have another shape than custodyRows gives: description, file, SHA-256, without
    // the type. The two bars stand for an absent file and an absent hash.
    QStringList expected{OperatorEnd + QStringLiteral("||")};
    const QStringList texts{QStringLiteral("Browser cookie database finalized (SQLite)"),
                            QStringLiteral("Browser TLS certificate database finalized (SQLite)")};
    for (int i = 0; i < texts.size(); ++i) {
        const QString path = harness.recorderFinalizes.at(i).path;
        // Digested again by the test once the session is over, so the recorded hash must match the
        // file as it was finally left.
        const FileDigests::Result digests = FileDigests::ofFile(path);
        QVERIFY(digests.ok);
        expected << texts.at(i) + '|'
                        + QDir::fromNativeSeparators(path).remove(fixture.acquisitionFolder())
                        + '|' + digests.sha2_256;
    }
    expected << QStringLiteral("Session Closed||");
    const QStringList rows = runSqlite3(
        fixture.databasePath(),
        QStringLiteral("SELECT Event_Description || '|' || ifnull(Evidence_Filename, '') || '|' "
                       "|| ifnull(Evidence_Hash_SHA2_256, '') FROM ChainOfCustody ORDER BY ID"));
    QCOMPARE(rowsFrom(rows, OperatorEnd), expected);
}

void TestQuillonEndSession::signalEndNamesTheSignal_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<QString>("description");
    QTest::newRow("signal") << false << SignalEnd;
    QTest::newRow("Stop before the signal") << true << OperatorEnd;
}

// A termination signal is the Stop with its own record, unless the
// investigator's Stop came first.
void TestQuillonEndSession::signalEndNamesTheSignal()
{
    QFETCH(bool, stopFirst);
    QFETCH(QString, description);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    // Both requests come before the loop runs, so the order of the calls alone decides which
    // reason is recorded.
    if (stopFirst)
        quillon->endSession(0);
    quillon->endSessionOnSignal(SIGTERM);
    QCOMPARE(runSessionLoop(30000), 0);
    const QStringList rows = custodyRows(fixture);
    // The filter matches the operator's and the signal's text alike, so a list of one row proves
    // that the other was not written as well.
    QCOMPARE(rows.filter(QStringLiteral("-Initiated Termination: ")),
             QStringList{QStringLiteral("System|") + description + '|'});
    QCOMPARE(rows.constLast(), QStringLiteral("System|Session Closed|"));
}

void TestQuillonEndSession::reviewEndsWithoutCustodyEvents()
{
    QuillonFixture fixture(QuillonFixture::Kind::Review);
    QVERIFY(fixture.isValid());
    // The database has to exist before open(), and the digests are taken after it is written and
    // before opening. The last check therefore covers changes made by opening the review as well
    // as by ending it.
    QVERIFY(writeReviewableAcquisitionDatabase(
        fixture.databasePath(), {QString::fromLatin1(QuillonFixture::AcquisitionId)}));
    const QHash<QString, QString> before = folderDigests(fixture.acquisitionFolder());
    Quillon *quillon = fixture.open();
    const QStringList rows = custodyRows(fixture);
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);
    LogCapture log;

    // The review's last step quits at once, so it has to run inside the loop,
    // as the close channel and the window do.
    QTimer::singleShot(0, quillon, [quillon] { quillon->endSession(0); });
    QCOMPARE(runSessionLoop(30000), 0);

    // Unlike an acquisition, a review adds no custody row and does not go through the busy state,
    // yet it still closes each of its three models once.
    QCOMPARE(custodyRows(fixture), rows);
    QCOMPARE(busy.size(), 0);
    QVERIFY(quillon->busyText().isEmpty());
    const BrowserHarness &harness = BrowserHarness::instance();
    QCOMPARE(harness.callsOf(QStringLiteral("AcquisitionTimelineModel::close")).size(), 1);
    QCOMPARE(harness.callsOf(QStringLiteral("CookieReviewModel::closeDatabase")).size(), 1);
    QCOMPARE(harness.callsOf(QStringLiteral("TlsCertificateReviewModel::closeDatabase")).size(),
             1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Acquisition review shutdown started")).size(),
             1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Acquisition review shutdown requested "
                                                   "elapsedMs"))
                 .size(),
             1);
    QCOMPARE(auditLines(log, QStringLiteral("\"review\":true")), 1);
    QCOMPARE(folderDigests(fixture.acquisitionFolder()), before);
}

void TestQuillonEndSession::maximumTimeReached_data()
{
    QTest::addColumn<bool>("busy");

    QTest::newRow("idle: ends with reason 1") << false;
    QTest::newRow("busy: ends after the capture") << true;
}

void TestQuillonEndSession::maximumTimeReached()
{
    QFETCH(bool, busy);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    // Set before the time is armed, so the session is already busy when the limit runs out.
    quillon->setIsBusy(busy);
    QSignalSpy autoclose(quillon, &Quillon::autocloseChanged);
    LogCapture log;

    // The slot is called by name, so the argument type must be given as qint64; the result is
    // checked because a call that finds no match just returns false. The 50 is in milliseconds.
    QVERIFY(QMetaObject::invokeMethod(quillon, "armMaximumTime", Q_ARG(qint64, 50)));
    if (busy) {
        // When busy, the limit only sets the autoclose flag, without its change signal, and the
        // end is put off. The extra loop time would let an end that was asked for anyway show up
        // in the audit lines or custody rows.
        QTRY_VERIFY_WITH_TIMEOUT(quillon->autoclose(), 10000);
        EngineTestSupport::runEventLoop(200);
        QCOMPARE(autoclose.size(), 0);
        QCOMPARE(auditLines(log, QString()), 0);
        QVERIFY(custodyRows(fixture).filter(AutomaticEnd).isEmpty());
        return;
    }
    // When idle, the limit ends the session directly with reason 1 and leaves the flag unset.
    QCOMPARE(runSessionLoop(30000), 0);
    QVERIFY(!quillon->autoclose());
    QCOMPARE(auditLines(log, QStringLiteral("\"reasonCode\":1")), 1);
    QCOMPARE(rowsFrom(custodyRows(fixture), QStringLiteral("System|") + AutomaticEnd).size() > 0,
             true);
}

void TestQuillonEndSession::longMaximumTimeNeverEndsAtOnce_data()
{
    // 35,791 minutes are 2,147,460,000 ms, just below the 2,147,483,647 a signed 32-bit integer
    // holds; 35,792 minutes are 2,147,520,000 ms. A cut-down value could turn negative and let the
    // limit run out at once.
    QTest::addColumn<int>("minutes");

    // 35,791 minutes is the last that fits a 32-bit millisecond count.
    QTest::newRow("just above 32 bits") << 35792;
    QTest::newRow("a year") << 525600;
    QTest::newRow("largest") << std::numeric_limits<int>::max();
}

void TestQuillonEndSession::longMaximumTimeNeverEndsAtOnce()
{
    QFETCH(int, minutes);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.configuration()->maxAcquisitionTimeMinutes = minutes;
    Quillon *quillon = fixture.open();
    LogCapture log;
    // The minutes are widened before the multiplication. The largest row gives about 1.29e14 ms,
    // which fits in 64 bits but would overflow an int.
    QVERIFY(QMetaObject::invokeMethod(quillon, "armMaximumTime",
                                      Q_ARG(qint64, qint64(minutes) * 60000)));

    EngineTestSupport::runEventLoop(1000);
    // After a second of event loop there must be neither an end nor one put off: no audit line, no
    // autoclose flag and no busy state.
    QCOMPARE(auditLines(log, QString()), 0);
    QVERIFY(!quillon->autoclose());
    QVERIFY(!quillon->isBusy());
}

ENGINE_TEST_MAIN(TestQuillonEndSession)

#include "tst_quillonendsession.moc"

/*
 * Drives a Quillon controller through its trace, finishing, autoscroll-record and review-tree
 * calls and checks what each leaves behind. Trace calls are judged by the capture log: a
 * LogCapture is opened, the controller is called, and traceLines() picks out the lines. Option
 * records are judged by the custody database, which userRows() reads with the sqlite3 program.
 * Each test function, and each data row of one, builds a fixture of its own, so the controller,
 * attempt number and rate limit start afresh. What they share is the page server, which
 * initTestCase() has to start before a page is loaded.
 */
#include "controller/quillon.h"

#include "capture/vevovovir.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include "session/sessioninfo.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QTest>

namespace {

const QString CaptureCategory = QStringLiteral("sablonet.browser.capture");
const QString EvidenceId = QStringLiteral("E-20261217-091500000UTC");

// The trace lines of the capture log: those of the trace's two prefixes.
QStringList traceLines(const LogCapture &log)
{
    // The prefixes are matched with their trailing space, so a message whose first word merely
    // begins the same way is not counted. The order of the log is kept, which lets tests address
    // lines by index.
    QStringList lines;
    for (const QString &line : log.messagesInCategory(CaptureCategory)) {
        if (line.startsWith(QLatin1String("ElementAutoscroll "))
            || line.startsWith(QLatin1String("CapturePreparation ")))
            lines << line;
    }
    return lines;
}

// "description|url" of the user actions in the chain of custody (sqlite3).
QStringList userRows(const QuillonFixture &fixture)
{
    // In SQL, joining text with NULL gives NULL, so ifnull keeps a row without a URL as
    // "description|". Ordering by ID returns the rows as they were inserted.
    return runSqlite3(fixture.databasePath(),
                      QStringLiteral("SELECT Event_Description || '|' || ifnull(URL, '') "
                                     "FROM ChainOfCustody WHERE Event_Type = 'User' ORDER BY ID;"));
}

// A root document with the function the finishing step calls.
const QByteArray ProgressRoot = "import QtQuick\n"
                                "QtObject { function closePageShotProgress() {} }\n";

} // namespace

class TestQuillonTrace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logLineCarriesTheControllerState_data();
    void logLineCarriesTheControllerState();
    void pageTextsNeverReachTheLog();
    void rateLimitOfTheSession();
    void dispatchedAttemptNumbersTheFinishingStep();
    void autoscrollOptionsRecord_data();
    void autoscrollOptionsRecord();
    void autoscrollOptionsWithThePage();
    void reviewTree_data();
    void reviewTree();

private:
    // Started once in initTestCase() and shared by the whole class. Only
    // autoscrollOptionsWithThePage() loads a page from it.
    LocalHttpServer m_server;
};

void TestQuillonTrace::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setResponse("/feed", 200,
                         "<html><head><title>Feed</title></head><body>feed</body></html>",
                         {{"Content-Type", "text/html"}});
}

void TestQuillonTrace::logLineCarriesTheControllerState_data()
{
    // The state name steers the setup in the test. The flags column is the literal start of the
    // expected JSON: its keys come in alphabetical order and all sort before "phase", so the test
    // can append the remaining keys behind them. A new flag has to go in at its alphabetical
    // place.
    QTest::addColumn<QString>("controllerState"); // "idle", "capturing" or "ending"
    QTest::addColumn<QString>("flags");

    QTest::newRow("idle") << "idle"
                          << "\"busy\":false,\"canNavigate\":true,\"consentWaiting\":false,"
                             "\"diagnosticsVersion\":1,\"ending\":false";
    QTest::newRow("capturing") << "capturing"
                               << "\"busy\":true,\"canNavigate\":false,\"consentWaiting\":false,"
                                  "\"diagnosticsVersion\":1,\"ending\":false";
    // An ending session counts as busy yet leaves canNavigate true, unlike a capture, which turns
    // it off.
    QTest::newRow("session ending") << "ending"
                                    << "\"busy\":true,\"canNavigate\":true,"
                                       "\"consentWaiting\":false,\"diagnosticsVersion\":1,"
                                       "\"ending\":true";
}

void TestQuillonTrace::logLineCarriesTheControllerState()
{
    QFETCH(QString, controllerState);
    QFETCH(QString, flags);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    const bool capturing = controllerState == QLatin1String("capturing");
    // The three setters put the controller into the state of a running capture without starting
    // one. The screenshot flag is not part of the flags column; it is filled in separately below.
    if (capturing) {
        quillon->setIsBusy(true);
        quillon->setIsScreenshot(true);
        quillon->setCanNavigate(false);
    }
    if (controllerState == QLatin1String("ending"))
        quillon->endSession(0);
    LogCapture log;

    // The payload goes beyond what the log accepts: sampleCount 20 is written as 8, scrollTop
    // -20000000 as -10000000, and the tag "div" is left out. Only phase "raw" passes through as
    // given.
    quillon->traceElementAutoscroll(
        QStringLiteral("scan-summary"), 3,
        {{"sampleCount", 20}, {"tag", "div"}, {"phase", "raw"}, {"scrollTop", -20000000}});

    const QString screenshot = capturing ? QStringLiteral("true") : QStringLiteral("false");
    // Comparing the whole list checks two things at once: the exact text, and that the call wrote
    // a single trace line.
    QCOMPARE(traceLines(log),
             QStringList{QStringLiteral("ElementAutoscroll stage scan-summary attempt 3 {%1,"
                                        "\"phase\":\"raw\",\"sampleCount\":8,\"screenshot\":%2,"
                                        "\"scrollTop\":-10000000,\"zoomPreparationPending\":false}")
                             .arg(flags, screenshot)});
    // endSession() only starts the end. The session loop has to run until it returns exit code 0,
    // before the fixture goes out of scope.
    if (controllerState == QLatin1String("ending"))
        QCOMPARE(runSessionLoop(60000), 0);
}

void TestQuillonTrace::pageTextsNeverReachTheLog()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    const QString secret = QStringLiteral("secret-from-the-page");
    LogCapture log;

    // An unknown stage name drops the whole call, since the stage itself would be printed. With a
    // known stage the line is written and just the unacceptable parts are left out: unknown
    // values, unknown keys, and a list or map where a plain value belongs.
    quillon->traceElementAutoscroll(secret, 1, {});
    quillon->traceElementAutoscroll(QStringLiteral("scan-candidate"), 1,
                                    {{"reason", secret}, {"tag", secret}, {secret, 1},
                                     {"phase", QVariantList{secret}}});
    quillon->traceElementAutoscroll(QStringLiteral("picker-selection"), 1,
                                    {{"entry", secret}, {"preparation", QVariantMap{{secret, 1}}}});
    // The attempt number is negative, and this call adds no line: four calls leave two lines.
    quillon->traceElementAutoscroll(QStringLiteral("menu-click"), -1, {{"index", 1}});

    // Searches all captured messages and not just traceLines(), so the text would also be found
    // under another prefix or category.
    QVERIFY(log.messagesContaining(secret).isEmpty());
    const QStringList lines = traceLines(log);
    QCOMPARE(lines.size(), 2);
    // This shows that the line was written with the controller's own fields. It could not show a
    // payload key sorted further back; the search above covers that.
    QVERIFY2(lines.at(0).startsWith(QLatin1String("ElementAutoscroll stage scan-candidate attempt 1 "
                                                  "{\"busy\"")),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("ElementAutoscroll stage picker-selection "
                                                  "attempt 1 {\"busy\"")),
             qPrintable(lines.at(1)));
}

void TestQuillonTrace::rateLimitOfTheSession()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    LogCapture log;

    // Calls from QML, from the readiness run and from the engine share one limit.
    for (int call = 0; call < 300; ++call) {
        // The two accepted stages print under different prefixes but draw on one allowance. 300
        // rounds ask for 600 lines, more than the 512 allowed. The loop has to finish within the
        // 60000 ms window for the count below to hold.
        quillon->traceElementAutoscroll(QStringLiteral("busy-changed"), call, {});
        quillon->traceElementAutoscroll(QStringLiteral("preparation-entry"), call, {});
        // Stage names are case-sensitive, so this call is refused. It must not use up the
        // allowance either: if it counted, 512 would be reached in round 170 instead of round 255.
        quillon->traceElementAutoscroll(QStringLiteral("Busy-Changed"), call, {});
    }

    const QStringList lines = traceLines(log);
    // 512 accepted lines plus one notice. Rounds 0 to 255 give two lines each, so round 255 fills
    // indexes 510 and 511, and the notice follows at 512. The 44 remaining rounds write nothing,
    // not even a second notice.
    QCOMPARE(lines.size(), 513);
    QVERIFY(lines.at(510).startsWith(QLatin1String("ElementAutoscroll stage busy-changed "
                                                   "attempt 255 ")));
    QVERIFY(lines.at(511).startsWith(QLatin1String("CapturePreparation stage preparation-entry "
                                                   "attempt 255 ")));
    QCOMPARE(lines.at(512), QStringLiteral("ElementAutoscroll stage diagnostics-rate-limit "
                                           "diagnosticsVersion 1 limit 512 windowMs 60000"));
}

void TestQuillonTrace::dispatchedAttemptNumbersTheFinishingStep()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    // The root object has to offer closePageShotProgress() by the time finalize() runs, so it is
    // loaded before the controller is created.
    fixture.engine()->loadData(ProgressRoot);
    Quillon *quillon = fixture.create();
    fixture.session()->setEvidenceId(EvidenceId);
    // An element run that asked for no outputs: nothing goes to the recorder.
    quillon->vevovovir()->setAutoScrollParameters(false, false, false, true, false, 0);
    // The dispatch stage also stores its attempt number for the finishing step. The second call,
    // with -4, must leave the stored 7 alone.
    quillon->traceElementAutoscroll(QStringLiteral("capture-dispatch"), 7, {});
    quillon->traceElementAutoscroll(QStringLiteral("capture-dispatch"), -4, {});
    // Opened after the dispatch calls, so their own trace lines stay out of the list compared
    // below.
    LogCapture log;

    // The first finalize() uses up the stored attempt 7. The second finds none and reports 0, so a
    // later run cannot be logged under an earlier run's number.
    quillon->finalize(QString());
    quillon->finalize(QString());

    QStringList stages;
    // Split at spaces, a line reads prefix, "stage", name, "attempt", number. Fields 2 to 4 give
    // for example "native-finalize attempt 7", without the prefix and the JSON.
    for (const QString &line : traceLines(log))
        stages << line.section(QLatin1Char(' '), 2, 4);
    QCOMPARE(stages, QStringList({"native-finalize attempt 7", "native-finalize-success attempt 7",
                                  "native-finalize-cleanup attempt 7", "native-finalize attempt 0",
                                  "native-finalize-success attempt 0",
                                  "native-finalize-cleanup attempt 0"}));
}

void TestQuillonTrace::autoscrollOptionsRecord_data()
{
    QTest::addColumn<bool>("element");
    QTest::addColumn<bool>("scrollOnly");
    QTest::addColumn<bool>("pageshot");
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("expand");
    QTest::addColumn<bool>("download");
    // Direction 1 is written as Down, -1 as Up and 0 as Smart. Other numbers are kept in the text,
    // such as "Unknown (2)", so the record still shows what was passed.
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("autoclose");
    QTest::addColumn<QString>("description");

    QTest::newRow("page autoscroll")
        << false << false << true << true << false << true << 1 << true
        << "Autoscroll options selected: Mode: Page; Scroll only: No; Page shots: Yes; "
           "Source code: Yes; Expand comments/replies: No; Download documents: Yes; "
           "Scroll direction: Down; Close acquisition when done: Yes";
    QTest::newRow("element autoscroll upwards")
        << true << false << true << false << true << false << -1 << false
        << "Autoscroll options selected: Mode: Element; Scroll only: No; Page shots: Yes; "
           "Source code: No; Expand comments/replies: Yes; Download documents: No; "
           "Scroll direction: Up; Close acquisition when done: No";
    QTest::newRow("context menu scroll")
        << false << true << false << false << true << false << 0 << false
        << "Autoscroll options selected: Mode: Page; Scroll only: Yes; Page shots: No; "
           "Source code: No; Expand comments/replies: Yes; Download documents: No; "
           "Scroll direction: Smart; Close acquisition when done: No";
    QTest::newRow("unknown direction")
        << true << true << false << false << false << false << 2 << false
        << "Autoscroll options selected: Mode: Element; Scroll only: Yes; Page shots: No; "
           "Source code: No; Expand comments/replies: No; Download documents: No; "
           "Scroll direction: Unknown (2); Close acquisition when done: No";
    QTest::newRow("negative unknown direction")
        << false << false << false << false << false << false << -7 << true
        << "Autoscroll options selected: Mode: Page; Scroll only: No; Page shots: No; "
           "Source code: No; Expand comments/replies: No; Download documents: No; "
           "Scroll direction: Unknown (-7); Close acquisition when done: Yes";
}

void TestQuillonTrace::autoscrollOptionsRecord()
{
    QFETCH(bool, element);
    QFETCH(bool, scrollOnly);
    QFETCH(bool, pageshot);
    QFETCH(bool, source);
    QFETCH(bool, expand);
    QFETCH(bool, download);
    QFETCH(int, direction);
    QFETCH(bool, autoclose);
    QFETCH(QString, description);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    // Closing when done is the one option in the text that is not an argument of the call. It is
    // read from the controller, so it has to be set first.
    quillon->setAutoclose(autoclose);

    quillon->recordAutoscrollOptions(QVariant(), QVariant(), element, scrollOnly, pageshot, source,
                                     expand, download, direction);

    // The row is polled for, up to ten seconds. No page is passed, so the URL is empty and the
    // expected row ends in the bare separator. Comparing the full list also rules out a second
    // user record.
    QTRY_COMPARE_WITH_TIMEOUT(userRows(fixture), QStringList{description + QLatin1Char('|')},
                              10000);
    fixture.destroy();
}

void TestQuillonTrace::autoscrollOptionsWithThePage()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    EngineTestSupport::View view;
    const QString url = m_server.url(QStringLiteral("/feed"));
    QVERIFY(view.load(QUrl(url)));

    // The view's item is passed as a QObject pointer in a QVariant. With this page given, the
    // record carries its address, which the expected row repeats after the separator.
    quillon->recordAutoscrollOptions(QVariant::fromValue<QObject *>(view.item()), QVariant(), true,
                                     false, true, false, false, false, 0);

    QTRY_COMPARE_WITH_TIMEOUT(
        userRows(fixture),
        QStringList{QStringLiteral("Autoscroll options selected: Mode: Element; Scroll only: No; "
                                   "Page shots: Yes; Source code: No; Expand comments/replies: No; "
                                   "Download documents: No; Scroll direction: Smart; Close "
                                   "acquisition when done: No|")
                    + url},
        10000);
    fixture.destroy();
}

void TestQuillonTrace::reviewTree_data()
{
    // The two answers cover opposite directions. A node is expanded when it is the acquisition
    // folder or one of its parents, and visible when it is that folder or lies below it. Only the
    // folder itself gets true for both.
    QTest::addColumn<QString>("path"); // "<acq>" stands for the acquisition folder
    QTest::addColumn<bool>("expand");
    QTest::addColumn<bool>("visible");

    QTest::newRow("the acquisition folder") << "<acq>" << true << true;
    QTest::newRow("with a trailing slash") << "<acq>/" << true << true;
    QTest::newRow("its parent folder") << "<acq>/.." << true << false;
    QTest::newRow("the root") << "/" << true << false;
    QTest::newRow("a file inside") << "<acq>/Evidences/E-1.png" << false << true;
    QTest::newRow("a folder inside") << "<acq>/Evidences" << false << true;
    QTest::newRow("doubled slashes inside") << "<acq>//Evidences" << false << true;
    // This row and the ones after it guard against comparing paths as plain text: a sibling that
    // starts with the folder's name, a path that leaves through "..", and a shortened name that is
    // a text prefix but no parent.
    QTest::newRow("sibling extending the name") << "<acq>0" << false << false;
    QTest::newRow("file in that sibling") << "<acq>0/E-1.png" << false << false;
    QTest::newRow("sibling with a suffix") << "<acq>-old" << false << false;
    QTest::newRow("leaving it through ..") << "<acq>/../other" << false << false;
    QTest::newRow("parent by a shorter name") << "<acq-head>" << false << false;
    QTest::newRow("other letter case") << "<ACQ>" << false << false;
    QTest::newRow("no path") << "" << false << false;
}

void TestQuillonTrace::reviewTree()
{
    QFETCH(QString, path);
    QFETCH(bool, expand);
    QFETCH(bool, visible);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // QDir gives the path without a trailing slash. With one, "<acq>0" would name an entry inside
    // the folder instead of a sibling.
    const QString acquisition = QDir(fixture.acquisitionFolder()).path();
    // The acquisition folder's name without its last character: a prefix
    // that is not a parent.
    path.replace(QLatin1String("<acq-head>"), acquisition.chopped(1));
    // The replacement is case-sensitive, so "<ACQ>" and "<acq>" stay separate placeholders.
    path.replace(QLatin1String("<ACQ>"), acquisition.toUpper());
    path.replace(QLatin1String("<acq>"), acquisition);
    // Were there no lower-case letter in the path, the "other letter case" row would name the real
    // folder and its expected answers would be wrong.
    QVERIFY(acquisition != acquisition.toUpper());

    QCOMPARE(quillon->needExpandTree(path), expand);
    QCOMPARE(quillon->isTreeNodeVisible(path), visible);
}

ENGINE_TEST_MAIN(TestQuillonTrace)

#include "tst_quillontrace.moc"

/*
 * Tests AutoscrollGuard against a real page served by a local HTTP server. Each test gets a new
 * server, harness and guard; begin starts a run on the left view and collects the reported stop
 * reasons in m_stops. The tests then disturb the page, the view or the renderer, call evaluate,
 * which waits for the page's answer, and compare its result with the reasons and the log. Most
 * checks rest on one rule: a run reports at most one stop, and dispose ends it without reporting
 * any.
 */
#include "capture/autoscrollguard.h"

#include "captureharness.h"
#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

namespace {

// The fixed sizes are checked later: the box is 300 by 200 with a top margin of 40, its inner 2000
// px make it scroll, and the 3000 px below make the page scroll.
const QByteArray Page = R"(<!DOCTYPE html><html><head><title>Guarded</title></head><body>
<button id="more" onclick="window.clicks = (window.clicks || 0) + 1">More</button>
<div id="box" style="margin-top:40px;height:200px;width:300px;overflow:auto">
  <div style="height:2000px">inner</div></div>
<div style="height:3000px"></div></body></html>)";

// Gives null instead of throwing when the guard's object is gone, so a lost object arrives as an
// answer.
const QString Status =
    QStringLiteral("window.__zkqAutoscrollGuard ? window.__zkqAutoscrollGuard.status() : null");

// Holds the page's thread busy for ms, so replies of the guard come late.
QString busy(int ms)
{
    return QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<%1){}})();").arg(ms);
}

} // namespace

class TestAutoscrollGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void beginsInTheEngineWorld();
    void withoutViewItCannotBegin();
    void pageChangesStopTheRun_data();
    void pageChangesStopTheRun();
    void mainFrameNavigationIsRejected();
    void lostPageObjectLosesTheContext();
    void destroyedViewStopsOnce();
    void rendererDeathStops();
    void elementModeReportsGeometry();
    void elementHiddenOrRemovedStops_data();
    void elementHiddenOrRemovedStops();
    void clicksAreCheckedAndLogged();
    void eventOverflowIsWarnedOnce();
    void lateReplyIsRecoveredOrStops();
    void concurrentEvaluationsShareOneRequest();
    void disposeReleasesAWaitingCaller();

private:
    bool begin(bool elementMode = false);
    // World 42 is where the guard's page object lives; tests pass 0, the main world, to act as the
    // page's own scripts do.
    QVariant run(const QString &script, quint32 world = 42);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<CaptureHarness> m_harness;
    std::unique_ptr<AutoscrollGuard> m_guard;
    // The reasons in the order reported; its size shows whether a run stopped more than once.
    QStringList m_stops;
};

void TestAutoscrollGuard::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setResponse("/", 200, Page, {{"Content-Type", "text/html"}});
    m_server->setResponse("/other", 200, "<html><body>other</body></html>",
                          {{"Content-Type", "text/html"}});
    m_harness = std::make_unique<CaptureHarness>();
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server->url())));
    m_guard = std::make_unique<AutoscrollGuard>();
    // The test object lives through all tests, so reasons of the previous one would remain.
    m_stops.clear();
}

void TestAutoscrollGuard::cleanup()
{
    // The guard goes first, while its view still exists; the harness takes the view with it, and a
    // guard still running would see that as a destroyed view.
    m_guard.reset();
    m_harness.reset();
    m_server.reset();
}

bool TestAutoscrollGuard::begin(bool elementMode)
{
    return m_guard->begin(m_harness->left(), elementMode,
                          [this](QString reason) { m_stops.append(reason); });
}

QVariant TestAutoscrollGuard::run(const QString &script, quint32 world)
{
    return m_harness->run(m_harness->left(), script, world);
}

// Covers the normal life of a run: begin, evaluate, a second begin and dispose, none of which may
// report a stop.
void TestAutoscrollGuard::beginsInTheEngineWorld()
{
    QVERIFY(begin());
    QVERIFY(m_guard->isActive());
    QVERIFY(!m_guard->runId.isEmpty());
    QCOMPARE(run(QStringLiteral("window.norvaCaptureMode")).toString(), QStringLiteral("page"));
    // In page mode there is no chosen element, so the root is null.
    QCOMPARE(run(QStringLiteral("window.norvaExpanderRoot === null")).toBool(), true);
    // The main world must not see the guard's object, or page scripts could reach it.
    QCOMPARE(run(QStringLiteral("typeof window.__zkqAutoscrollGuard"), 0).toString(),
             QStringLiteral("undefined"));
    QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
    // A fragment change keeps the page's identity.
    run(QStringLiteral("location.hash = 'comments'; 1"), 0);
    QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
    QVERIFY(m_stops.isEmpty());

    const QString firstRun = m_guard->runId;
    // A second begin without dispose replaces the run: the id changes and the old run reports no
    // stop.
    QVERIFY(begin());
    QVERIFY(m_guard->runId != firstRun);
    m_guard->dispose();
    QVERIFY(!m_guard->isActive());
    // Polled, because the page object may take on the disposal only after dispose has returned.
    QTRY_COMPARE(run(QStringLiteral("window.__zkqAutoscrollGuard.status().reason")).toString(),
                 QStringLiteral("disposed"));
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    QVERIFY(m_stops.isEmpty());
}

void TestAutoscrollGuard::withoutViewItCannotBegin()
{
    // Without a view begin fails, yet the reason still reaches both the callback and stopReason.
    QVERIFY(!m_guard->begin(nullptr, false, [this](QString reason) { m_stops.append(reason); }));
    QCOMPARE(m_stops, QStringList{QStringLiteral("view-unavailable")});
    QCOMPARE(m_guard->stopReason(), QStringLiteral("view-unavailable"));
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
}

// World 0 rows change the address as a page would; world 42 rows replace or end the guard's own
// object. The reason column is what a single evaluate must then report.
void TestAutoscrollGuard::pageChangesStopTheRun_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<quint32>("world");
    QTest::addColumn<QString>("reason");
    QTest::newRow("address replaced by the page")
        << "history.pushState({}, '', '/elsewhere'); 1" << 0u << "target-url-changed";
    QTest::newRow("query changed") << "history.replaceState({}, '', '/?v=2'); 1" << 0u
                                   << "target-url-changed";
    QTest::newRow("page object disposed") << "window.__zkqAutoscrollGuard.dispose(); 1" << 42u
                                          << "disposed";
    // The answer has the right run id and the right shape, so only the empty reason is left to be
    // replaced by guard-unavailable.
    QTest::newRow("failure without reason")
        << "window.__zkqAutoscrollGuard = {status: function () { return {run: "
           "window.__run, ok: false, reason: ''}; }}; 1"
        << 42u << "guard-unavailable";
    // A string where an object is expected counts as a lost context, not as a failure the page
    // reported.
    QTest::newRow("malformed reply")
        << "window.__zkqAutoscrollGuard = {status: function () { return 'ok'; }}; 1" << 42u
        << "guard-context-lost";
}

void TestAutoscrollGuard::pageChangesStopTheRun()
{
    QFETCH(QString, change);
    QFETCH(quint32, world);
    QFETCH(QString, reason);
    LogCapture log;
    QVERIFY(begin());
    // Keeps the run id in the guard's world, where the fake status of the row "failure without
    // reason" reads it. It has to follow begin, which makes the id.
    run(QStringLiteral("window.__run = %1; 1").arg(QStringLiteral("'%1'").arg(m_guard->runId)));
    run(change, world);
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    QCOMPARE(m_stops, QStringList{reason});
    QCOMPARE(m_guard->stopReason(), reason);
    // A stop does not end the run: it stays active until dispose.
    QVERIFY(m_guard->isActive());
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll guard stopped run=")).size(), 1);
    // Once stopped, the run asks the page nothing more and stops no more.
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    // A later stop with another reason is not reported; the first one stands.
    m_guard->stop(QStringLiteral("view-destroyed"));
    QCOMPARE(m_stops.size(), 1);
}

void TestAutoscrollGuard::mainFrameNavigationIsRejected()
{
    QVERIFY(begin());
    const QUrl start = m_harness->left()->url();
    run(QStringLiteral("location.href = '/other'; 1"), 0);
    QTRY_COMPARE(m_stops, QStringList{QStringLiteral("main-frame-navigation-blocked")});
    // Gives a navigation that was let through time to change the URL before the check.
    QTest::qWait(300);
    QCOMPARE(m_harness->left()->url(), start);
    // Still rejected after the stop, until the run is disposed.
    run(QStringLiteral("location.href = '/other'; 1"), 0);
    QTest::qWait(300);
    QCOMPARE(m_harness->left()->url(), start);
    // After dispose the same address loads, which shows that the run was what held the view on its
    // page.
    m_guard->dispose();
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server->url(QStringLiteral("/other")))));
    QCOMPARE(m_stops.size(), 1);
}

void TestAutoscrollGuard::lostPageObjectLosesTheContext()
{
    QVERIFY(begin());
    // Run in world 42, as the main world has no such object to delete.
    run(QStringLiteral("delete window.__zkqAutoscrollGuard; 1"));
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    QCOMPARE(m_stops, QStringList{QStringLiteral("guard-context-lost")});
}

void TestAutoscrollGuard::destroyedViewStopsOnce()
{
    QVERIFY(begin());
    // The stop has to come during the delete itself: the next line compares at once, without
    // polling.
    delete m_harness->left();
    QCOMPARE(m_stops, QStringList{QStringLiteral("view-destroyed")});
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    m_guard->dispose();
    QCOMPARE(m_stops.size(), 1);
}

void TestAutoscrollGuard::rendererDeathStops()
{
    QVERIFY(begin());
    const qint64 pid = WebViewAdapter::forView(m_harness->left())->renderProcessPid();
    // Needed before kill: a pid of 0 would signal the test's own process group, and -1 every
    // process it may signal.
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // Polled, because the news of the renderer's death comes through the event loop.
    QTRY_COMPARE(m_stops, QStringList{QStringLiteral("renderer-terminated")});
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
}

void TestAutoscrollGuard::elementModeReportsGeometry()
{
    // Set in the guard's world before begin, since element mode takes its root from scrolledDiv.
    run(QStringLiteral("window.scrolledDiv = document.getElementById('box'); 1"));
    QVERIFY(begin(true));
    QCOMPARE(run(QStringLiteral("window.norvaCaptureMode")).toString(), QStringLiteral("element"));
    QCOMPARE(run(QStringLiteral("window.norvaExpanderRoot === window.scrolledDiv")).toBool(), true);
    const QVariantMap geometry = m_guard->geometry();
    QCOMPARE(geometry.value(QStringLiteral("height")).toDouble(), 200.0);
    QCOMPARE(geometry.value(QStringLiteral("width")).toDouble(), 300.0);
    // The margin alone puts the top at 40 or lower; the button above adds a height that depends on
    // the font, so no exact value is compared.
    QVERIFY(geometry.value(QStringLiteral("y")).toDouble() >= 40.0);
    QCOMPARE(geometry.value(QStringLiteral("viewportWidth")).toInt(),
             int(m_harness->left()->width()));
    // Scrolled partly out of the viewport, the box is clipped to it.
    run(QStringLiteral("window.scrollTo(0, 140); 1"), 0);
    // Asks the page again so that geometry reflects the scrolled position. With a top at 70, say,
    // scrolling by 140 leaves 200 - 70 = 130 rows visible, starting at y 0.
    QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
    QVERIFY(m_guard->geometry().value(QStringLiteral("height")).toDouble() < 200.0);
    QCOMPARE(m_guard->geometry().value(QStringLiteral("y")).toDouble(), 0.0);
}

void TestAutoscrollGuard::elementHiddenOrRemovedStops_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("hidden") << "document.getElementById('box').style.display = 'none'; 1"
                            << "selected-region-hidden";
    // Opacity 0 on an ancestor hides the box as well, though the box keeps its own style and size.
    QTest::newRow("transparent parent") << "document.body.style.opacity = '0'; 1"
                                        << "selected-region-hidden";
    QTest::newRow("removed") << "document.getElementById('box').remove(); 1"
                             << "selected-region-detached";
}

void TestAutoscrollGuard::elementHiddenOrRemovedStops()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    run(QStringLiteral("window.scrolledDiv = document.getElementById('box'); 1"));
    QVERIFY(begin(true));
    // Done from the main world: both worlds share the document, so the guard sees changes that the
    // page makes.
    run(change, 0);
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    QCOMPARE(m_stops, QStringList{reason});
    QVERIFY(m_guard->geometry().isEmpty() || m_guard->stopReason() == reason);
}

void TestAutoscrollGuard::clicksAreCheckedAndLogged()
{
    LogCapture log;
    QVERIFY(begin());
    // The click goes through the guard's object, which returns whether it pressed the control.
    const QString click = QStringLiteral(
        "window.__zkqAutoscrollGuard.click(document.getElementById('more'), 'comments', "
        "'open')");
    QCOMPARE(run(click).toBool(), true);
    // The button's inline handler counts in the main world, so the counter is read there and
    // proves that a real click arrived.
    QCOMPARE(run(QStringLiteral("window.clicks"), 0).toInt(), 1);
    // The evaluate comes before the log is read, as the page's recorded actions reach the log
    // through it.
    QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
    const QStringList actions = log.messagesContaining(QStringLiteral("Autoscroll action {"));
    QVERIFY(actions.size() >= 1);
    QVERIFY(actions.last().contains(QStringLiteral("\"event\":\"click\"")));
    QVERIFY(actions.last().contains(QStringLiteral("\"id\":\"more\"")));
    // A control that is not visible is not clicked.
    run(QStringLiteral("document.getElementById('more').hidden = true; 1"), 0);
    QCOMPARE(run(click).toBool(), false);
    // Still 1: the refused click must not have reached the handler.
    QCOMPARE(run(QStringLiteral("window.clicks"), 0).toInt(), 1);
}

void TestAutoscrollGuard::eventOverflowIsWarnedOnce()
{
    QVERIFY(begin());
    LogCapture log;
    // All 600 clicks happen in one script, so no evaluate can empty the buffer between them. It
    // keeps 512 and drops 600 - 512 = 88, the number in the warning.
    run(QStringLiteral("for (var i = 0; i < 600; ++i) window.__zkqAutoscrollGuard.click("
                       "document.getElementById('more'), 'p', 'a'); 1"));
    QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll action {")).size(), 512);
    const QStringList overflow =
        log.messagesContaining(QStringLiteral("Autoscroll action buffer overflow run="));
    QCOMPARE(overflow.size(), 1);
    QVERIFY(overflow.first().endsWith(QStringLiteral("dropped= 88")));
    // A second evaluate must not repeat the warning.
    QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll action buffer overflow")).size(), 1);
    QVERIFY(m_stops.isEmpty());
}

// Three delays on one run: 1500 ms passes without a log line, 2500 ms passes but is logged as
// recovered, and a delay past the deadline stops the run. The last case must come last, as a
// stopped run evaluates nothing more.
void TestAutoscrollGuard::lateReplyIsRecoveredOrStops()
{
    QVERIFY(begin());
    {
        LogCapture log;
        // Called on the view and not through run, which waits for its result: the page must still
        // be busy when evaluate asks.
        m_harness->left()->runJavaScript(busy(1500), 0);
        QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
        QVERIFY(log.messagesContaining(QStringLiteral("Autoscroll guard response recovered")).isEmpty());
    }
    {
        LogCapture log;
        m_harness->left()->runJavaScript(busy(2500), 0);
        QVERIFY(m_guard->evaluate(Status, QStringLiteral("status")));
        QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll guard response recovered")).size(),
                 1);
    }
    LogCapture log;
    // Shortened so that the deadline passes long before the page is free: evaluate has to return
    // in under 2500 ms while the page is busy for 3000.
    m_guard->setResponseDeadline(800);
    m_harness->left()->runJavaScript(busy(3000), 0);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    QVERIFY(clock.elapsed() < 2500);
    QCOMPARE(m_stops, QStringList{QStringLiteral("guard-unresponsive")});
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll guard response deadline")).size(), 1);
    // The late reply changes nothing.
    QTest::qWait(3000);
    QCOMPARE(m_stops.size(), 1);
    QCOMPARE(m_guard->stopReason(), QStringLiteral("guard-unresponsive"));
}

void TestAutoscrollGuard::concurrentEvaluationsShareOneRequest()
{
    QVERIFY(begin());
    // Counts how often the page really runs the script, then gives the status as its value.
    const QString counted = QStringLiteral("window.__evaluations = (window.__evaluations || 0) + 1; ")
        + Status;
    m_harness->left()->runJavaScript(busy(600), 0);
    bool inner = false;
    bool innerRan = false;
    // Fires while the outer evaluate waits, since the page is busy for 600 ms and that wait runs
    // the event loop. The inner call has to join the open request: both succeed and the counter
    // stays at 1.
    QTimer::singleShot(100, this, [&] {
        innerRan = true;
        inner = m_guard->evaluate(counted, QStringLiteral("status"));
    });
    const bool outer = m_guard->evaluate(counted, QStringLiteral("status"));
    QTRY_VERIFY(innerRan);
    QVERIFY(outer);
    QVERIFY(inner);
    QCOMPARE(run(QStringLiteral("window.__evaluations")).toInt(), 1);
}

void TestAutoscrollGuard::disposeReleasesAWaitingCaller()
{
    QVERIFY(begin());
    m_harness->left()->runJavaScript(busy(3000), 0);
    // Runs inside evaluate's wait, about 100 ms into the 3000 ms for which the page is busy.
    QTimer::singleShot(100, this, [this] { m_guard->dispose(); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_guard->hasPendingRequest());
    QVERIFY(!m_guard->evaluate(Status, QStringLiteral("status")));
    // Less than the 3000 ms of the busy script, so dispose and not the page's answer released the
    // caller.
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!m_guard->hasPendingRequest());
    // Releasing the caller makes evaluate return false, but it is no stop.
    QVERIFY(m_stops.isEmpty());
}

// The class has Q_OBJECT in a .cpp file, so the moc output is included below it.
ENGINE_TEST_MAIN(TestAutoscrollGuard)
#include "tst_autoscrollguard.moc"

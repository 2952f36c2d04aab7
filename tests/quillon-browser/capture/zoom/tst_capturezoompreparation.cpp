/*
 * Runs the capture zoom preparation on real offscreen web views with pages from a local server,
 * disturbs it at chosen moments and checks the result it reports. Most tests go through prepare(),
 * which starts it, runs hooks before and after the turn on which it begins, waits for the callback
 * and returns an Outcome. The log lines and the probe's state inside the page show which steps
 * were taken. Each ZoomView has its own profile, so one view's zoom factor does not reach another.
 * A changed display scale is shared by the whole process, and cleanup() takes it back after every
 * test.
 */
#include "capture/zoom/capturezoompreparation.h"

#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/frametree.h"
#include "enginebridge/webviewadapter.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"

#include <QtGui/private/qhighdpiscaling_p.h>

#include <QElapsedTimer>
#include <QImage>
#include <QQuickItemGrabResult>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

#include <csignal>
#include <limits>

namespace {

// Each ordered comparison with NaN is false, so a check such as abs(factor - 1) > 1e-6 would take
// it for zoom 1. The test expects a reset for it.
constexpr double Quiet = std::numeric_limits<double>::quiet_NaN();

// Boxes sized in CSS pixels and by the viewport, and text: a zoom shows in all of them.
const QByteArray PageHtml = R"(<html><head><style>
body { margin: 0; background: #ffffff; font: 16px sans-serif; }
.bar { width: 50%; height: 40px; background: #cc0033; }
.box { width: 200px; height: 120px; margin: 10px; background: #0066cc; }
</style></head><body><div class="bar"></div><div class="box"></div>
<p>The page of the capture zoom preparation.</p></body></html>)";

// The probe's state, as the page's scripts of that world see it.
const QString ProbeStateCount = QStringLiteral(
    "Object.keys(window).filter(function (k) {"
    "  return k.indexOf('__sablonetCaptureZoom_') === 0; }).length");

// What prepare() saw of one run. A value of -1 means that the moment was not reached, which keeps
// it apart from a count of zero.
struct Outcome
{
    // Counted, not just flagged, so that a result delivered twice is noticed.
    int calls = 0;
    bool success = false;
    QString reason;
    qint64 elapsedMs = -1;
    // Calls made by the time the start function returned. The result must come later, so that the
    // caller has the returned object first.
    int callsInsideStart = -1;
    // This turn comes after the one that begins the preparation. Views that need no reset still
    // have no result here, and have one on the next turn.
    int callsAfterFirstTurn = -1;
    int callsAfterSecondTurn = -1;
    bool preparationGone = false;
};

// A web view of a profile of its own: the engine keeps zoom factors per host and profile.
class ZoomView
{
public:
    ZoomView()
        : m_profile(std::make_unique<QQuickWebEngineProfile>())
    {
        // The profile is registered before its first view exists, so that the view is created on a
        // profile the registry already knows.
        DevToolsSessionRegistry::instance()->registerProfile(m_profile.get(), QString());
        m_view = std::make_unique<EngineTestSupport::View>(m_profile.get());
        // The frame tree from the start, as the browser has it for its views.
        WebViewAdapter::forView(item())->mainFrame();
    }

    QQuickWebEngineView *item() const { return m_view->item(); }
    QQuickWindow *window() const { return m_view->window(); }
    EngineTestSupport::View &view() { return *m_view; }

    // Loads the page, waits until the engine has described its document and zooms it.
    bool open(const QUrl &url, qreal zoomFactor = 1.0)
    {
        if (!m_view->load(url))
            return false;
        // The factor is set after the load, on the page the test is going to use, and before the
        // wait below.
        item()->setZoomFactor(zoomFactor);
        // The load can finish before the bridge knows the document. The frame handle is read anew
        // at each framesChanged, until it has a document id and the URL asked for, or 20 seconds
        // have passed.
        const EngineFrame main = WebViewAdapter::forView(item())->mainFrame();
        return SignalWait::until(
            FrameTree::forView(item()), &FrameTree::framesChanged,
            [&] { return !main.documentId().isEmpty() && main.url() == url; }, 20000);
    }

    bool painted()
    {
        // The bar starts at the top left corner and is 40 CSS pixels high, so this pixel turns red
        // as soon as the page is painted.
        return EngineTestSupport::waitForPaint(item(), [](const QImage &image) {
            return image.pixelColor(5, 5) == QColor(0xcc, 0x00, 0x33);
        });
    }

    // A script's value in a world of the main frame; "no answer" when none came.
    QVariant run(const QString &script, quint32 world)
    {
        const auto start = [&](const std::function<void(const QVariant &)> &answer) {
            WebViewAdapter::forView(item())->runJavaScript(script, world, answer);
        };
        return SignalWait::forAnswer(start, 15000).value_or(QStringLiteral("no answer"));
    }

    QImage grab() const
    {
        // The grab is asynchronous: the image is there only once ready has been emitted. A grab
        // that cannot start or does not finish within 10 seconds gives a null image.
        const QSharedPointer<QQuickItemGrabResult> result = item()->grabToImage();
        if (!result || !SignalWait::until(result.data(), &QQuickItemGrabResult::ready,
                                          [&] { return !result->image().isNull(); }, 10000))
            return {};
        return result->image();
    }

private:
    // Declared before the view, so destroyed after it: a web engine profile has to outlive the
    // pages that use it.
    std::unique_ptr<QQuickWebEngineProfile> m_profile;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

} // namespace

// The capture zoom preparation on real offscreen web views: the reset and its probe, the
// reasons that end it, and how its result is delivered.
class TestCaptureZoomPreparation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        {
            // A throwaway view brings the engine up and waits for its bridge. The inner block
            // destroys it before the tests create views of their own.
            EngineTestSupport::View warmUp;
            QVERIFY(EngineTestSupport::waitForBridge());
        }
        QVERIFY(m_server.listen());
        const LocalHttpServer::Headers html{{"Content-Type", "text/html"}};
        m_server.setResponse("/page", 200, PageHtml, html);
        m_server.setResponse("/other", 200, PageHtml, html);
        // The image comes late, which keeps /still-loading in its loading state although its
        // document is already shown.
        m_server.setResponse("/slow-image.png", {200, {{"Content-Type", "image/png"}}, {}, 1500});
        m_server.setResponse("/still-loading", 200,
                             PageHtml + "<img src='/slow-image.png' width='20' height='20'>",
                             html);
        // The child frame is sent to a new address every 20 ms. The changing query makes each of
        // them a navigation of its own, and the main frame stays where it is.
        m_server.setResponse("/restless-frame", 200,
                             PageHtml
                                 + "<iframe name='child' src='/other' width='100' height='50'>"
                                   "</iframe><script>setInterval(function () {"
                                   "  frames.child.location.replace('/other?' + Date.now());"
                                   "}, 20);</script>",
                             html);
    }

    void cleanup()
    {
        // The exchange clears the pointer while handing it on, so the factor is put back once and
        // tests that scaled nothing skip this. A factor left behind would change the display scale
        // later tests rely on, such as the DPR 1 in their log lines.
        if (m_scaledScreen)
            QHighDpiScaling::setScreenFactor(std::exchange(m_scaledScreen, nullptr), 1.0);
    }

    // Destroys the shared view while the application still runs, and not only with the test
    // object.
    void cleanupTestCase() { m_page.reset(); }

    void zoomTestDecidesWhetherAResetIsNeeded_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("needed");
        QTest::newRow("1") << 1.0 << false;
        // The difference is 5e-7, below the tolerance, so the factor counts as 1.
        QTest::newRow("within 1e-6") << 1.0000005 << false;
        QTest::newRow("1.25") << 1.25 << true;
        QTest::newRow("0.5") << 0.5 << true;
        QTest::newRow("NaN") << Quiet << true;

    }

    // Infinity cannot be tried: a view ignores factors outside 0.25 to 5; NaN it keeps.
    void zoomTestDecidesWhetherAResetIsNeeded()
    {
        QFETCH(double, factor);
        QFETCH(bool, needed);
        ZoomView atOne;
        ZoomView tested;
        tested.item()->setZoomFactor(factor);
        // No page is loaded: the decision rests on the zoom factor alone.
        QCOMPARE(captureZoomResetNeeded({tested.item()}), needed);
        // One zoomed view in the list is enough, wherever it stands, and null entries are skipped.
        QCOMPARE(captureZoomResetNeeded({nullptr, atOne.item(), tested.item()}), needed);
        QCOMPARE(captureZoomResetNeeded({atOne.item(), nullptr}), false);
    }

    void noViewIsNoResetAndFails_data()
    {
        QTest::addColumn<int>("nulls");
        QTest::newRow("empty") << 0;
        QTest::newRow("null views") << 2;
    }

    void noViewIsNoResetAndFails()
    {
        QFETCH(int, nulls);
        const QList<QQuickWebEngineView *> views(nulls, nullptr);
        QCOMPARE(captureZoomResetNeeded(views), false);
        // No reset is needed and the preparation still fails: having nothing to prepare is not a
        // success. The failure arrives through the callback like any other result.
        const Outcome outcome = prepare(views);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.success, false);
        QCOMPARE(outcome.reason, QStringLiteral("no-web-view"));
    }

    void jsStringLiteralIsReadBackByThePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "__sablonetCaptureZoom_0a1b" << "\"__sablonetCaptureZoom_0a1b\"";
        QTest::newRow("quotes and backslash") << "a\"b\\c'd" << "\"a\\\"b\\\\c'd\"";
        QTest::newRow("line breaks and controls")
            << QStringLiteral("1\n2\r3\t4") + QChar(1) << "\"1\\n2\\r3\\t4\\u0001\"";
        // Markup gets no escape: the literal is meant for script source, not for text placed in
        // HTML.
        QTest::newRow("script end") << "</script><!--" << "\"</script><!--\"";
        QTest::newRow("non-ASCII") << QString::fromUtf8("zoom \u00e9\u4e2d")
                                   << QString::fromUtf8("\"zoom \u00e9\u4e2d\"");
        QTest::newRow("empty") << "" << "\"\"";
    }

    void jsStringLiteralIsReadBackByThePage()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(jsStringLiteral(text), literal);
        // The function runs once for each row, so the first row loads the page and the following
        // ones use it again.
        if (!m_page) {
            m_page = std::make_unique<ZoomView>();
            QVERIFY(m_page->open(m_server.url("/page")));
        }
        // As the preparation's scripts use it: inside an expression of a page script.
        QCOMPARE(m_page->run(QStringLiteral("[%1][0]").arg(jsStringLiteral(text)), 43).toString(),
                 text);
    }

    // The reset page reaches zoom 1 and a settled layout; a screenshot then shows what the
    // same page opened at zoom 1 shows.
    void zoomedViewIsResetAndShowsThePageAtZoomOne()
    {
        ZoomView reference;
        QVERIFY(reference.open(m_server.url("/page")));
        QVERIFY(reference.painted());
        const QImage expected = reference.grab();
        ZoomView zoomed;
        QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
        // Waits until the zoomed page is really on screen: the same size as the reference but a
        // different picture. Otherwise the equality checked at the end would not show that the
        // reset changed anything.
        QVERIFY(EngineTestSupport::waitForPaint(zoomed.item(), [&](const QImage &image) {
            return image.size() == expected.size() && image != expected;
        }));
        QVERIFY(captureZoomResetNeeded({zoomed.item()}));

        LogCapture log;
        // Queued: the render thread announces frames, and must never call into this stack.
        int swapped = 0;
        // Declared after the counter, so destroyed before it. Its end drops the connection and the
        // calls still queued, which would otherwise write to a dead variable.
        QObject swapCounter;
        connect(zoomed.window(), &QQuickWindow::frameSwapped, &swapCounter,
                [&swapped] { ++swapped; }, Qt::QueuedConnection);
        QVariant stateWhileProbing;
        QVariant stateInPageWorld;
        // Runs while the probe is at work. Its state is looked for in world 43, where it was put,
        // and in world 0, where the page's own scripts run and must not find it.
        const Outcome outcome = prepare({zoomed.item()}, [&] {
            stateWhileProbing = zoomed.run(ProbeStateCount, 43);
            stateInPageWorld = zoomed.run(ProbeStateCount, 0);
        });
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.success, true);
        QCOMPARE(outcome.reason, QString());
        const QImage shot = zoomed.grab();
        QCOMPARE(zoomed.item()->zoomFactor(), 1.0);
        // A reset has to wait for the page to lay out and present frames, so no result may appear
        // within these first turns.
        QCOMPARE(outcome.callsInsideStart, 0);
        QCOMPARE(outcome.callsAfterFirstTurn, 0);
        QCOMPARE(outcome.callsAfterSecondTurn, 0);
        QVERIFY(outcome.preparationGone);

        QCOMPARE(stateWhileProbing.toInt(), 1);
        QCOMPARE(stateInPageWorld.toInt(), 0);
        QCOMPARE(zoomed.run(ProbeStateCount, 43).toInt(), 0);
        // Views are numbered from 1 in the log, and the line gives the factor found before the
        // reset.
        QCOMPARE(log.messagesContaining("Capture zoom preparation: reset view"),
                 QStringList{"Capture zoom preparation: reset view 1 from 1.5 to 1; "
                             "display DPR 1"});
        const QStringList ready =
            log.messagesContaining("Capture zoom preparation: renderer ready; frames ");
        QCOMPARE(ready.size(), 1);
        // Split at blanks, the words from "Capture" to "frames" are fields 0 to 5, so field 6 is
        // the number of frames. At least three must have passed before the layout counts as
        // settled.
        QVERIFY2(ready.constFirst().section(' ', 6, 6).toInt() >= 3,
                 qPrintable(ready.constFirst()));
        QVERIFY(ready.constFirst().endsWith(" DPR 1"));
        QCOMPARE(log.messagesContaining("Capture zoom preparation: complete").size(), 1);
        QVERIFY(swapped > 0);

        QCOMPARE(shot.size(), expected.size());
        QVERIFY2(shot == expected, "the reset page differs from the page opened at zoom 1");
        // At zoom 1 the bar ends at half the 1024 pixels and the box 10 + 200 pixels in.
        QCOMPARE(shot.pixelColor(511, 20), QColor(0xcc, 0x00, 0x33));
        QCOMPARE(shot.pixelColor(512, 20), QColor(Qt::white));
        // The row at 100 runs through the box, which lies below the bar's 40 and a margin of 10
        // pixels, from 50 to 169. At zoom 1.5 the box would reach to 315, so a blank pixel at 210
        // rules out the old layout.
        QCOMPARE(shot.pixelColor(209, 100), QColor(0x00, 0x66, 0xcc));
        QCOMPARE(shot.pixelColor(210, 100), QColor(Qt::white));
    }

    // Views already at zoom 1 are neither touched nor timed: the result comes on the turn
    // after begin.
    void viewsAtZoomOneSucceedWithoutReset()
    {
        ZoomView first;
        ZoomView second;
        QVERIFY(first.open(m_server.url("/page")));
        // A factor that is not exactly 1 but within the tolerance: it must not cause a reset
        // either.
        QVERIFY(second.open(m_server.url("/page"), 1.0000005));
        QVERIFY(!captureZoomResetNeeded({first.item(), second.item()}));
        LogCapture log;
        const Outcome outcome = prepare({first.item(), second.item()});
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.success, true);
        // The first turn sees the preparation begun but not yet reported; the second sees the
        // result. Even with nothing to do, the callback does not run inside the turn that begins.
        QCOMPARE(outcome.callsAfterFirstTurn, 0);
        QCOMPARE(outcome.callsAfterSecondTurn, 1);
        QVERIFY(log.messagesContaining("reset view").isEmpty());
        QVERIFY(log.messagesContaining("renderer ready").isEmpty());
        // The success is logged although neither a reset nor a probe took place.
        QCOMPARE(log.messagesContaining("Capture zoom preparation: complete").size(), 1);
    }

    void sameViewTwiceIsPreparedOnce()
    {
        ZoomView zoomed;
        QVERIFY(zoomed.open(m_server.url("/page"), 2.0));
        LogCapture log;
        // The repeated pointer is dropped, not just found at zoom 1 the second time: one reset and
        // one probe are logged.
        const Outcome outcome = prepare({zoomed.item(), nullptr, zoomed.item()});
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.success, true);
        QCOMPARE(log.messagesContaining("Capture zoom preparation: reset view").size(), 1);
        QCOMPARE(log.messagesContaining("renderer ready").size(), 1);
    }

    void twoViewsAreResetInOrder()
    {
        ZoomView left;
        ZoomView right;
        // One view is zoomed in and the other out, with different pages, so that the two log lines
        // cannot be mistaken for each other.
        QVERIFY(left.open(m_server.url("/page"), 1.25));
        QVERIFY(right.open(m_server.url("/other"), 0.75));
        LogCapture log;
        const Outcome outcome = prepare({left.item(), right.item()});
        QCOMPARE(outcome.success, true);
        const QString line = QStringLiteral(
            "Capture zoom preparation: reset view %1 from %2 to 1; display DPR 1");
        // arg() fills the lowest marker left, so the first call sets the view's number and the
        // second its factor: "reset view 1 from 1.25 to 1", then "reset view 2 from 0.75 to 1".
        QCOMPARE(log.messagesContaining("Capture zoom preparation: reset view"),
                 (QStringList{line.arg(1).arg(1.25), line.arg(2).arg(0.75)}));
        QCOMPARE(log.messagesContaining("renderer ready").size(), 2);
        QCOMPARE(left.item()->zoomFactor(), 1.0);
        QCOMPARE(right.item()->zoomFactor(), 1.0);
    }

    // Right after a load the engine bridge may not know the page's document yet: the first
    // try waits for it rather than failing.
    void viewJustLoadedIsResetAtTheFirstTry()
    {
        ZoomView zoomed;
        // Loads directly and not through open(), which would wait for the very document that has
        // to be missing here.
        QVERIFY(zoomed.view().load(m_server.url("/page")));
        zoomed.item()->setZoomFactor(1.25);
        LogCapture log;
        const Outcome outcome = prepare({zoomed.item()});
        QCOMPARE(outcome.reason, QString());
        QCOMPARE(outcome.success, true);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(zoomed.item()->zoomFactor(), 1.0);
        QCOMPARE(log.messagesContaining("renderer ready").size(), 1);
    }

    void changeWhileProbingEndsWithItsReason_data()
    {
        QTest::addColumn<QString>("change");
        // Picks the hook of prepare(): true acts right after the start, before the preparation has
        // begun, and false acts on the turn after it.
        QTest::addColumn<bool>("early");
        QTest::addColumn<QString>("reason");
        // The document stays the same in this row and the next, but a changed URL alone is enough
        // to end the preparation.
        QTest::newRow("url within the document") << "pushState" << false << "page-changed";
        QTest::newRow("fragment navigation") << "hash" << false << "page-changed";
        QTest::newRow("navigation by the page") << "navigate" << false
                                                << "page-navigation-requested";
        // The view asks about a navigation before it announces the load.
        QTest::newRow("reload") << "reload" << false << "page-navigation-requested";
        // A load that asks nothing, announced by the view a turn after it started.
        QTest::newRow("load start") << "blank" << true << "page-navigation-started";
        QTest::newRow("zoom change") << "zoom" << false << "zoom-changed-during-preparation";
        QTest::newRow("renderer killed") << "kill" << false << "renderer-terminated";
        QTest::newRow("view destroyed") << "destroy" << false << "view-destroyed";
        QTest::newRow("display scale") << "scale" << false << "display-scale-changed";
        // Another script of the probe's world in the way.
        QTest::newRow("probe state removed") << "remove probe" << false << "layout-probe-lost";
        // Has to come early: the function must be gone from the probe's world before the probe is
        // put there, or the probe would already hold its first frame request.
        QTest::newRow("probe cannot run") << "break frames" << true << "layout-probe-unavailable";
    }

    // The change comes on the turn after begin, before the first poll; an early one right
    // after the start, before begin.
    void changeWhileProbingEndsWithItsReason()
    {
        QFETCH(QString, change);
        QFETCH(bool, early);
        QFETCH(QString, reason);
        ZoomView zoomed;
        // The page must be zoomed. At zoom 1 there would be no reset and no probe, and the result
        // would be on its way before the change.
        QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
        const qint64 pid = WebViewAdapter::forView(zoomed.item())->renderProcessPid();
        // kill() takes 0 and negative numbers as process groups, and 0 means the caller's own. An
        // unknown pid must therefore stop the test before the row that kills.
        QVERIFY(pid > 0);
        LogCapture log;
        const auto act = [&] { apply(change, zoomed, pid); };
        const Outcome outcome = early ? prepare({zoomed.item()}, {}, 20000, act)
                                      : prepare({zoomed.item()}, act);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.success, false);
        QCOMPARE(outcome.reason, reason);
        // The reason is logged once and is the same as the one reported, even where a change sets
        // off several signals, as a reload does.
        QCOMPARE(log.messagesContaining("Capture zoom preparation: aborted; reason"),
                 QStringList{"Capture zoom preparation: aborted; reason \"" + reason + '"'});
        QVERIFY(log.messagesContaining("complete").isEmpty());
        // Removed from the document it was put into, where that one is still shown.
        if (QStringList{"pushState", "hash", "zoom", "scale"}.contains(change))
            QCOMPARE(zoomed.run(ProbeStateCount, 43).toInt(), 0);
    }

    // Subframe navigations, and the end of a load that started before, leave it working.
    // The window stays hidden, so that nothing is presented, until they have happened.
    void subframeNavigationAndLoadEndDoNotAbort_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("subframe navigating") << "/restless-frame";
        QTest::newRow("load still running") << "/still-loading";
    }

    void subframeNavigationAndLoadEndDoNotAbort()
    {
        QFETCH(QString, path);
        ZoomView zoomed;
        QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
        // A hidden window presents no frames, and without them the preparation cannot finish. It
        // stays in its waiting state until one of the handlers below shows the window.
        zoomed.window()->hide();
        const QUrl url(m_server.url(path));
        // Starts the load without waiting for its end; view().load() would come back too late for
        // this test.
        zoomed.item()->setProperty("url", url);
        const EngineFrame main = WebViewAdapter::forView(zoomed.item())->mainFrame();
        // Waits just until the main frame has the new document. From here on its URL stays the
        // same, while images and subframes are still on their way.
        QVERIFY(SignalWait::until(FrameTree::forView(zoomed.item()), &FrameTree::framesChanged,
                                  [&] { return main.url() == url; }, 20000));
        QVERIFY(zoomed.item()->isLoading());
        int subframeRequests = 0;
        bool loadEnded = false;
        // Declared after the two variables its handlers write to, so the connections end before
        // those variables do.
        QObject scope;
        connect(zoomed.item(), &QQuickWebEngineView::navigationRequested, &scope,
                [&](QWebEngineNavigationRequest *request) {
            // Requests of the main frame are left out, and the comparison with 3 shows the window
            // once, at the third request of the subframe.
            if (!request->isMainFrame() && ++subframeRequests == 3)
                zoomed.window()->show();
        });
        connect(zoomed.item(), &QQuickWebEngineView::loadingChanged, &scope,
                [&](const QWebEngineLoadingInfo &info) {
            // Recorded before the window is shown, so the success that follows must come from a
            // preparation that lived through the end of the load.
            loadEnded = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
            if (loadEnded && path == QLatin1String("/still-loading"))
                zoomed.window()->show();
        });
        const Outcome outcome = prepare({zoomed.item()});
        QCOMPARE(outcome.reason, QString());
        QCOMPARE(outcome.success, true);
        // Makes sure the disturbance happened. Without it the success above would say nothing
        // about navigations or load ends.
        if (path == QLatin1String("/still-loading"))
            QVERIFY(loadEnded);
        else
            QVERIFY(subframeRequests >= 3);
    }

    // The deadline ends a wait: a hidden window shows no frame after the reset, and a page
    // whose document never comes is left at its zoom.
    void waitThatNeverEndsTimesOut_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<double>("zoomAfter");
        // The reset itself has been done when the time runs out, and it is not taken back: the
        // view stays at 1. Without a document, in the next row, it is not started and the view
        // keeps 1.5.
        QTest::newRow("no frame presented") << true << "zoom-layout-timeout" << 1.0;
        QTest::newRow("no document") << false << "page-frame-unavailable" << 1.5;
    }

    void waitThatNeverEndsTimesOut()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, reason);
        QFETCH(double, zoomAfter);
        ZoomView zoomed;
        if (loaded) {
            QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
            zoomed.window()->hide();
        } else {
            zoomed.item()->setZoomFactor(1.5);
        }
        // The outer limit of 30 seconds is longer than the latest accepted end of 15, so the
        // preparation's own deadline ends the wait, not the test's.
        const Outcome outcome = prepare({zoomed.item()}, {}, 30000);
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.reason, reason);
        QVERIFY2(outcome.elapsedMs >= 5000, qPrintable(QString::number(outcome.elapsedMs)));
        QVERIFY2(outcome.elapsedMs < 15000, qPrintable(QString::number(outcome.elapsedMs)));
        QCOMPARE(zoomed.item()->zoomFactor(), zoomAfter);
    }

    void viewThatCannotBePreparedFailsAtBegin_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<bool>("besideZoomedView");
        QTest::addColumn<bool>("destroyedFirst");
        QTest::addColumn<QString>("reason");
        // The view goes between the start and the turn that begins the work. The reason shows that
        // the missing view is noticed, not skipped like a null entry.
        QTest::newRow("destroyed before begin")
            << 1.5 << true << true << false << true << "view-destroyed";
        QTest::newRow("zoomed without window")
            << 1.5 << true << false << false << false << "view-has-no-window";
        // The factor is not enough for a reset: there must be a document to put the probe into.
        QTest::newRow("zoomed without document")
            << 1.5 << false << true << false << false << "page-frame-unavailable";
        // A view at zoom 1 is taken as it is, and found wanting later.
        QTest::newRow("unzoomed without window beside a zoomed view")
            << 1.0 << true << false << true << false << "view-has-no-window";
        // The same view as in the row before, but now nothing in the list needs a reset. The
        // window is not asked for until the final check, which gives its own reason.
        QTest::newRow("unzoomed without window alone")
            << 1.0 << true << false << false << false << "view-changed-before-continuation";
        QTest::newRow("unzoomed without document")
            << 1.0 << false << true << false << false << "view-changed-before-continuation";
    }

    void viewThatCannotBePreparedFailsAtBegin()
    {
        QFETCH(double, zoom);
        QFETCH(bool, loaded);
        QFETCH(bool, inWindow);
        QFETCH(bool, besideZoomedView);
        QFETCH(bool, destroyedFirst);
        QFETCH(QString, reason);
        ZoomView tested;
        ZoomView zoomed;
        QList<QQuickWebEngineView *> views{tested.item()};
        if (loaded)
            QVERIFY(tested.open(m_server.url("/page")));
        tested.item()->setZoomFactor(zoom);
        // Without a parent item the view leaves the scene and has no window any more, while the
        // page in it lives on.
        if (!inWindow)
            tested.item()->setParentItem(nullptr);
        if (besideZoomedView) {
            QVERIFY(zoomed.open(m_server.url("/other"), 1.5));
            // The zoomed view comes second, so the reason reported belongs to the view under test,
            // the first in the list.
            views.append(zoomed.item());
        }
        const Outcome outcome = prepare(views, {}, 20000, [&] {
            if (destroyedFirst)
                tested.view().destroyView();
        });
        QCOMPARE(outcome.calls, 1);
        QCOMPARE(outcome.reason, reason);
        QCOMPARE(outcome.success, false);
    }

    void nullContextNeverCalls()
    {
        ZoomView zoomed;
        QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
        // The callback holds a copy of this token. The weak pointer expires once the last copy of
        // the callback is gone, which shows whether the refused start kept it.
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> watched = token;
        bool called = false;
        QObject *preparation = startCaptureZoomPreparation(
            nullptr, {zoomed.item()},
            [&called, token](bool, const QString &) { called = true; });
        // Drops the test's own reference, so that only copies inside a kept callback could hold
        // the token.
        token.reset();
        QCOMPARE(preparation, nullptr);
        QVERIFY(watched.expired());
        EngineTestSupport::runEventLoop(300);
        QVERIFY(!called);
        // Without a context nothing begins, so the zoom is not touched either.
        QCOMPARE(zoomed.item()->zoomFactor(), 1.5);
    }

    // The preparation goes with its context, takes its probe along and never reports.
    void contextDestroyedBeforeDeliveryNeverCalls()
    {
        ZoomView zoomed;
        QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
        auto context = std::make_unique<QObject>();
        int calls = 0;
        const QPointer<QObject> preparation = startCaptureZoomPreparation(
            context.get(), {zoomed.item()}, [&calls](bool, const QString &) { ++calls; });
        QVERIFY(preparation);
        QCOMPARE(preparation->parent(), context.get());
        // Waits for the reset but not for the result: at zoom 1 the preparation is still probing,
        // which is the moment to take its context away.
        QVERIFY(SignalWait::until(zoomed.item(), &QQuickWebEngineView::zoomFactorChanged,
                                  [&] { return zoomed.item()->zoomFactor() == 1.0; }, 10000));
        QCOMPARE(zoomed.run(ProbeStateCount, 43).toInt(), 1);
        // The context owns the preparation as its parent and deletes it at once, as the next line
        // checks.
        context.reset();
        QVERIFY(!preparation);
        QCOMPARE(zoomed.run(ProbeStateCount, 43).toInt(), 0);
        // Longer than the 5 seconds that a waiting preparation lasts at least, to give a callback
        // left behind the time to show itself.
        EngineTestSupport::runEventLoop(6000);
        QCOMPARE(calls, 0);
    }

    void failureBeforeDeliveryOverridesSuccess_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        // How many times the log may say that a success was withdrawn. Two failures in a row still
        // give one line.
        QTest::addColumn<int>("overrides");
        // The second failure, the view's end, keeps the first reason.
        QTest::newRow("zoom change, then view destroyed")
            << "zoom then destroy" << "zoom-changed-during-preparation" << 1;
        // No signal tells of a new display scale: the final check does.
        QTest::newRow("display scale") << "scale" << "view-changed-before-continuation" << 1;
    }

    // The change comes between the presented frame that fixes the success and its delivery.
    void failureBeforeDeliveryOverridesSuccess()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QFETCH(int, overrides);
        ZoomView zoomed;
        QVERIFY(zoomed.open(m_server.url("/page"), 1.5));
        LogCapture log;
        bool changed = false;
        QObject scope;
        // Connected before the preparation's own: each frame's turn of this one comes first,
        // and the turn it posts comes after the preparation's.
        connect(zoomed.window(), &QQuickWindow::frameSwapped, &scope, [&] {
            QTimer::singleShot(0, &scope, [&] {
                // Frames keep coming, so the change is made once, and only after the success has
                // been logged. At that moment the outcome is decided but the callback has not run.
                if (changed || log.messagesContaining("preparation: complete").isEmpty())
                    return;
                changed = true;
                applyAfterSuccess(change, zoomed);
            });
        }, Qt::QueuedConnection);
        const Outcome outcome = prepare({zoomed.item()});
        // Proves that the gap between the decision and its delivery was hit; otherwise the checks
        // below would be about an ordinary run.
        QVERIFY(changed);
        QCOMPARE(outcome.calls, 1);
        // The failure replaces the success in the one call that is made. The caller does not get a
        // success first and a correction later.
        QCOMPARE(outcome.success, false);
        QCOMPARE(outcome.reason, reason);
        QCOMPARE(log.messagesContaining("Capture zoom preparation: aborted before continuation")
                     .size(), overrides);
        QCOMPARE(log.messagesContaining("Capture zoom preparation: aborted before continuation"),
                 QStringList{"Capture zoom preparation: aborted before continuation; reason \""
                             + reason + '"'});
    }

private:
    // Starts a preparation of the views and waits for its result. afterBegin runs on the
    // event-loop turn after the one that begins it, beforeBegin right after the start.
    Outcome prepare(const QList<QQuickWebEngineView *> &views,
                    const std::function<void()> &afterBegin = {}, int timeoutMs = 20000,
                    const std::function<void()> &beforeBegin = {})
    {
        // Shared with the callback and the timers, so that each of them writes to an object that
        // still exists whenever it runs.
        auto outcome = std::make_shared<Outcome>();
        // Owns the preparation and the timers below. Its end on return stops a preparation that
        // gave no result within the time limit.
        QObject context;
        QPointer<QObject> preparation;
        QElapsedTimer clock;
        SignalWait::forCallback(
            [&](const std::function<void()> &delivered) {
                // The callback captures a copy of the clock, so it has to be started first; a copy
                // made earlier would have no start time.
                clock.start();
                const auto done = [outcome, delivered, clock](bool success,
                                                              const QString &reason) {
                    ++outcome->calls;
                    outcome->success = success;
                    outcome->reason = reason;
                    outcome->elapsedMs = clock.elapsed();
                    // Ends the wait, so it comes after the outcome has been filled in.
                    delivered();
                };
                preparation = startCaptureZoomPreparation(&context, views, done);
                outcome->callsInsideStart = outcome->calls;
                // The start function only schedules the work. What runs here finds the views
                // already handed over but not yet looked at.
                if (beforeBegin)
                    beforeBegin();
                // Posted after the preparation's own first turn, so it runs right after the work
                // has begun. The context drops it if the run ends before.
                if (afterBegin)
                    QTimer::singleShot(0, &context, afterBegin);
                QTimer::singleShot(0, &context, [&context, outcome] {
                    outcome->callsAfterFirstTurn = outcome->calls;
                    // Posted from within the first turn, which puts it behind the result a
                    // preparation without a reset posts when it begins.
                    QTimer::singleShot(0, &context, [outcome] {
                        outcome->callsAfterSecondTurn = outcome->calls;
                    });
                });
            },
            timeoutMs);
        // Room for a second call and for the deletion.
        EngineTestSupport::runEventLoop(200);
        // Read while the context is still alive. Its destruction would delete the preparation as
        // well and hide one that had not deleted itself.
        outcome->preparationGone = !preparation;
        return *outcome;
    }

    void setDisplayScale(QQuickWindow *window, qreal factor)
    {
        // Remembered for cleanup(), which also runs when the test fails halfway.
        m_scaledScreen = window->screen();
        QHighDpiScaling::setScreenFactor(m_scaledScreen, factor);
    }

    // Carries out the change that a data row names; an unknown name does nothing. The page's own
    // actions run in world 0, and those aimed at the probe in world 43. The pid is needed for the
    // kill alone, as it was read while the process still ran.
    void apply(const QString &change, ZoomView &zoomed, qint64 pid)
    {
        auto *adapter = WebViewAdapter::forView(zoomed.item());
        if (change == QLatin1String("pushState"))
            adapter->runJavaScript(QStringLiteral("history.pushState(null, '', '#moved')"), 0, {});
        else if (change == QLatin1String("navigate"))
            adapter->runJavaScript(QStringLiteral("location.href = '/other'"), 0, {});
        else if (change == QLatin1String("blank"))
            zoomed.item()->setUrl(QUrl(QStringLiteral("about:blank")));
        else if (change == QLatin1String("hash"))
            adapter->runJavaScript(QStringLiteral("location.hash = 'h'"), 0, {});
        else if (change == QLatin1String("reload"))
            zoomed.item()->reload();
        else if (change == QLatin1String("zoom"))
            zoomed.item()->setZoomFactor(2.0);
        else if (change == QLatin1String("kill"))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        else if (change == QLatin1String("destroy"))
            zoomed.view().destroyView();
        else if (change == QLatin1String("scale"))
            setDisplayScale(zoomed.window(), 2.0);
        else if (change == QLatin1String("remove probe"))
            adapter->runJavaScript(QStringLiteral("Object.keys(window).forEach(function (k) {"
                                                  "  delete window[k]; })"),
                                   43, {});
        else if (change == QLatin1String("break frames"))
            adapter->runJavaScript(QStringLiteral("window.requestAnimationFrame = undefined"), 43,
                                   {});
    }

    void applyAfterSuccess(const QString &change, ZoomView &zoomed)
    {
        if (change == QLatin1String("scale")) {
            setDisplayScale(zoomed.window(), 2.0);
            return;
        }
        // Two failures in a fixed order: the zoom change must be noticed first, so that the view's
        // end finds a reason already set.
        zoomed.item()->setZoomFactor(2.0);
        zoomed.view().destroyView();
    }

    LocalHttpServer m_server;
    std::unique_ptr<ZoomView> m_page;
    // Null while no screen is scaled; cleanup() relies on that.
    QScreen *m_scaledScreen = nullptr;
};

ENGINE_TEST_MAIN(TestCaptureZoomPreparation)

#include "tst_capturezoompreparation.moc"

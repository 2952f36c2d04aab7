/*
 * Runs real full page captures in a web view and ends them in different ways: by reaching the end
 * of the page, navigating, deleting the view, killing the renderer, cancelling, or reporting a
 * full disk. Before each test, init builds a fresh server, harness and download folder. A test
 * loads its page and calls start, and most then wait until the guard is present in the page before
 * they interfere. After the first finishing callback they check status and reason, then keep
 * listening for an unwanted second one.
 */
#include "capture/vevovovir.h"

#include "capture/autoscrollguard.h"

#include "captureharness.h"
#include "controllerdownloads.h"
#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "session/sessioninfo.h"

#include <QQuickWebEngineProfile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

namespace {

// The one block fixes the page's height, with no body margin added: 900 px for /short and 9000 px
// for /tall, which leaves more scrolling to interfere with. The navigation test compares the
// recorded title with "Captured", so the two must change together.
QByteArray page(int height)
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>Captured</title></head>"
                          "<body style=\"margin:0\"><div style=\"height:%1px;background:"
                          "linear-gradient(#fff,#06c)\">post</div></body></html>")
        .arg(height)
        .toUtf8();
}

// Holds the page's thread busy, so the guard's next answer comes late.
QString busy(int ms)
{
    // A spinning loop, not a timer: a page's scripts share one thread, so no other script there
    // gets its turn until the time has passed.
    return QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<%1){}})();").arg(ms);
}

} // namespace

// How whole page captures end: each with its end status and stop reason, and
// with the finishing callback exactly once.
class TestCaptureEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void completedCaptureFinishesOnce();
    void navigationStopsTheCapture();
    void viewClosedDuringCapture();
    void rendererDeathDuringCapture();
    void cancellationWhileThePageIsBusy();
    void lackOfSpaceSetByTheController();

private:
    void start();
    bool waitForGuard();
    // True when no further finishing callback comes within ms.
    bool staysFinishedOnce(int ms);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<CaptureHarness> m_harness;
    std::unique_ptr<QTemporaryDir> m_downloadFolder;
    std::unique_ptr<ControllerDownloads> m_downloads;
    // Set by each test before it loads its page, and kept to compare with the address that the
    // engine recorded.
    QUrl m_pageUrl;
};

void TestCaptureEnd::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setResponse("/short", 200, page(900), {{"Content-Type", "text/html"}});
    m_server->setResponse("/tall", 200, page(9000), {{"Content-Type", "text/html"}});
    m_server->setResponse("/other", 200, "<html><head><title>Other</title></head></html>",
                          {{"Content-Type", "text/html"}});
    m_harness = std::make_unique<CaptureHarness>();
    m_downloadFolder = std::make_unique<QTemporaryDir>();
    // Built last, because it takes the engine and profile from the harness and the path from the
    // folder.
    m_downloads = std::make_unique<ControllerDownloads>(
        m_harness->engine(), m_harness->left()->profile(), m_downloadFolder->path(),
        m_harness->session()->evidenceId());
}

void TestCaptureEnd::cleanup()
{
    // Released before the harness and the folder, since it was given objects and a path that
    // belong to them. The explicit resets are needed because one test object serves all the test
    // functions.
    m_downloads.reset();
    m_harness.reset();
    m_downloadFolder.reset();
    m_server.reset();
}

// Returns without waiting for the end of the capture, so that the caller can step in while it
// runs. Just the left view is passed; the empty QVariant fills the other view's place.
void TestCaptureEnd::start()
{
    m_harness->setGate(true);
    Vevovovir *engine = m_harness->engine();
    engine->setAutoScrollParameters(true, false, false, false, false, 0);
    engine->fullPageshot(QVariant::fromValue<QObject *>(m_harness->left()), QVariant(),
                         QVariant::fromValue<QObject *>(m_harness->grid()));
}

bool TestCaptureEnd::waitForGuard()
{
    // Polls for up to 30 s. The double negation turns the guard object, or its absence, into a
    // plain boolean, and an invalid QVariant also converts to false, so the polling goes on.
    return QTest::qWaitFor(
        [this] {
            return m_harness
                ->run(m_harness->left(),
                      QStringLiteral("!!window.__zkqAutoscrollGuard"), 42, 2000)
                .toBool();
        },
        30000);
}

bool TestCaptureEnd::staysFinishedOnce(int ms)
{
    QTest::qWait(ms);
    // Fails for a second callback as well as for none at all. The wait before it keeps the event
    // loop running, so a late callback can be delivered.
    return m_harness->finishes.size() == 1;
}

void TestCaptureEnd::completedCaptureFinishesOnce()
{
    m_pageUrl = QUrl(m_server->url(QStringLiteral("/short")));
    QVERIFY(m_harness->load(m_harness->left(), m_pageUrl));
    start();
    QVERIFY(m_harness->waitForFinishes(1, 120000));
    Vevovovir *engine = m_harness->engine();
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
    QVERIFY(engine->captureStopReason().isEmpty());
    QCOMPARE(m_harness->images.size(), 1);
    QCOMPARE(m_harness->images.first().type, Enums::EvidenceType::Pageshot);
    // A renderer that dies after the end does not end the capture again.
    const qint64 pid = WebViewAdapter::forView(m_harness->left())->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QVERIFY(staysFinishedOnce(2000));
}

void TestCaptureEnd::navigationStopsTheCapture()
{
    m_pageUrl = QUrl(m_server->url(QStringLiteral("/tall")));
    QVERIFY(m_harness->load(m_harness->left(), m_pageUrl));
    start();
    QVERIFY(waitForGuard());
    // The page itself starts this navigation, and nothing waits for the script's result. The
    // address check further down shows that the view stayed on /tall.
    m_harness->left()->runJavaScript(QStringLiteral("location.href = '/other';"));
    QVERIFY(m_harness->waitForFinishes(1, 60000));
    Vevovovir *engine = m_harness->engine();
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);
    QCOMPARE(engine->captureStopReason(), QStringLiteral("main-frame-navigation-blocked"));
    QVERIFY(engine->endStatusAsString().endsWith(QStringLiteral(" [main-frame-navigation-blocked]")));
    QCOMPARE(m_harness->left()->url(), m_pageUrl);
    QVERIFY(staysFinishedOnce(4000));

    // Evidence of the stopped capture keeps the captured page's address and
    // title, whatever the view shows since; a later failure adds no reason.
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server->url(QStringLiteral("/other")))));
    QCOMPARE(engine->urlLeft(), m_pageUrl);
    QCOMPARE(engine->url(), m_pageUrl);
    QCOMPARE(engine->pageTitleLeft(), QStringLiteral("Captured"));
    // Deleting the view now would be a stop reason of its own, "view-destroyed", if a capture were
    // still open.
    delete m_harness->left();
    QCOMPARE(engine->captureStopReason(), QStringLiteral("main-frame-navigation-blocked"));
    QCOMPARE(m_harness->finishes.size(), 1);
}

void TestCaptureEnd::viewClosedDuringCapture()
{
    m_pageUrl = QUrl(m_server->url(QStringLiteral("/tall")));
    QVERIFY(m_harness->load(m_harness->left(), m_pageUrl));
    start();
    QVERIFY(waitForGuard());
    // The view disappears at once, in the middle of the capture. From here on the test must not
    // use left(); it reads the address from the engine, which still has it.
    delete m_harness->left();
    QVERIFY(m_harness->waitForFinishes(1, 60000));
    Vevovovir *engine = m_harness->engine();
    QCOMPARE(engine->captureStopReason(), QStringLiteral("view-destroyed"));
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);
    QVERIFY(!engine->getWebView());
    QCOMPARE(engine->urlLeft(), m_pageUrl);
    QVERIFY(staysFinishedOnce(4000));
}

void TestCaptureEnd::rendererDeathDuringCapture()
{
    m_pageUrl = QUrl(m_server->url(QStringLiteral("/tall")));
    QVERIFY(m_harness->load(m_harness->left(), m_pageUrl));
    start();
    QVERIFY(waitForGuard());
    const qint64 pid = WebViewAdapter::forView(m_harness->left())->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QVERIFY(m_harness->waitForFinishes(1, 60000));
    Vevovovir *engine = m_harness->engine();
    QCOMPARE(engine->captureStopReason(), QStringLiteral("renderer-terminated"));
    // With a capture open, a dead renderer gives CaptureStopped and a reason. Without one,
    // TestCaptureContext expects RendererCrash and an empty reason.
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);
    QVERIFY(staysFinishedOnce(4000));
}

void TestCaptureEnd::cancellationWhileThePageIsBusy()
{
    m_pageUrl = QUrl(m_server->url(QStringLiteral("/tall")));
    QVERIFY(m_harness->load(m_harness->left(), m_pageUrl));
    start();
    QVERIFY(waitForGuard());
    Vevovovir *engine = m_harness->engine();
    AutoscrollGuard *guard = nullptr;
    for (QObject *child : engine->children()) {
        if (auto *found = dynamic_cast<AutoscrollGuard *>(child))
            guard = found;
    }
    QVERIFY(guard);
    // The stop button is pressed, twice, while the engine waits for the busy
    // page to answer the guard.
    m_harness->left()->runJavaScript(busy(8000));
    // Does two jobs: it is invalid until started, which marks that no cancel has been sent yet,
    // and afterwards it measures the time since the cancel.
    QElapsedTimer sinceCancel;
    QTimer poll;
    connect(&poll, &QTimer::timeout, engine, [&] {
        // Checked every 10 ms. The cancel goes out the first time the guard is seen waiting for an
        // answer, and the validity test keeps later ticks from sending it again.
        if (sinceCancel.isValid() || !guard->hasPendingRequest())
            return;
        sinceCancel.start();
        engine->setPageShotCancelled(true);
        engine->setPageShotCancelled(true);
    });
    poll.start(10);
    QVERIFY(m_harness->waitForFinishes(1, 60000));
    // Shows that the capture was ended by the cancel and did not finish before the poll had found
    // a pending request.
    QVERIFY(sinceCancel.isValid());
    // Closed at once, not after the page's answer.
    QVERIFY2(sinceCancel.elapsed() < 3000, qPrintable(QString::number(sinceCancel.elapsed())));
    poll.stop();
    QCOMPARE(engine->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(engine->captureStopReason().isEmpty());
    // As long as the page was kept busy, so its late answer falls within the wait and must not
    // finish the capture a second time.
    QVERIFY(staysFinishedOnce(8000));
}

void TestCaptureEnd::lackOfSpaceSetByTheController()
{
    m_pageUrl = QUrl(m_server->url(QStringLiteral("/tall")));
    QVERIFY(m_harness->load(m_harness->left(), m_pageUrl));
    Vevovovir *engine = m_harness->engine();
    // The controller finds the disk full while storing the first image.
    m_harness->afterImage = [engine] {
        engine->setPageShotCancelled(true);
        // Must come after the cancel, which sets UserCancellation; the later call decides which
        // status remains.
        engine->setEndStatus(Vevovovir::LackOfSpace);
    };
    // Started after the callback is in place, so the first image cannot slip past it.
    start();
    QVERIFY(m_harness->waitForFinishes(1, 120000));
    QCOMPARE(engine->endStatus(), Vevovovir::LackOfSpace);
    QVERIFY(engine->endStatusAsString().startsWith(QStringLiteral("Lack of space")));
    // Cancelling from inside the image callback ends the capture before a second image is stored.
    QCOMPARE(m_harness->images.size(), 1);
    QVERIFY(staysFinishedOnce(4000));
}

ENGINE_TEST_MAIN(TestCaptureEnd)
#include "tst_captureend.moc"

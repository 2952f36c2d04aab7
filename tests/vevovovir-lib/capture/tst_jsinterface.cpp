/*
 * Drives the object that page scripts reach over the web channel and checks how its reports end
 * the engine's wait. Some tests call it from the page through channelCall, others call the C++
 * object directly to control what happens before the event loop runs. The waiter is started first,
 * then the report is made, then waitForEnd spins the loop until done arrives. Whether the wait
 * ended by an answer or by failure is read from the waiter's ok flag.
 */
#include "capture/jsinterface.h"

#include "capture/jswaiter.h"
#include "capture/vevovovir.h"
#include "captureharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Calls the channel object from the page's script world 42, making the channel
// first when the page has none, as the engine's scripts do.
QString channelCall(const QString &call)
{
    // The text replaces %1 and reaches the channel object as v. Building the channel is
    // asynchronous, so the closing 1 may be returned before the call has been made.
    return QStringLiteral(R"((function () {
        function go(channel) { var v = channel.objects.vevovovir; %1; }
        if (window.webChannel) go(window.webChannel);
        else new QWebChannel(qt.webChannelTransport, function (channel) {
            window.webChannel = channel; go(channel); });
    })(); 1;)")
        .arg(call);
}

} // namespace

class TestJSInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scrollReportEndsTheWaitLater();
    void reportOfAnEarlierCaptureIsDropped();
    void malformedScrollReportFailsTheWaitAtOnce_data();
    void malformedScrollReportFailsTheWaitAtOnce();
    void saveSourceAnswersOneEvenWithoutEngine();
    void downloadReportsIgnoreTheEpoch();
    void elementStepEndsTheWaitBeforeItsReport();

private:
    JsWaiter *jsWaiter() const;
    JSInterface *channelObject() const;
    // Starts the engine's wait and waits for its end; -1 when it did not end.
    qint64 waitForEnd(JsWaiter *waiter, int boundMs);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<CaptureHarness> m_harness;
};

void TestJSInterface::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setResponse("/", 200, "<html><body>page</body></html>",
                          {{"Content-Type", "text/html"}});
    m_harness = std::make_unique<CaptureHarness>();
    QVERIFY(m_harness->load(m_harness->left(), QUrl(m_server->url())));
    m_harness->attachLeft();
}

void TestJSInterface::cleanup()
{
    // The page goes before the server it was loaded from.
    m_harness.reset();
    m_server.reset();
}

JsWaiter *TestJSInterface::jsWaiter() const
{
    // The engine makes its scroll and source waiter first.
    return m_harness->engine()->findChildren<JsWaiter *>(Qt::FindDirectChildrenOnly).first();
}

JSInterface *TestJSInterface::channelObject() const
{
    return m_harness->engine()->findChild<JSInterface *>();
}

// The spy sees signals sent after this call, so the wait must still be running on entry. The time
// returned counts from here and not from the waiter's start; tests that need the whole span keep
// their own clock.
qint64 TestJSInterface::waitForEnd(JsWaiter *waiter, int boundMs)
{
    QSignalSpy done(waiter, &JsWaiter::done);
    QElapsedTimer clock;
    clock.start();
    if (done.isEmpty() && !done.wait(boundMs))
        return -1;
    return clock.elapsed();
}

void TestJSInterface::scrollReportEndsTheWaitLater()
{
    JsWaiter *waiter = jsWaiter();
    waiter->start(20000);
    QElapsedTimer clock;
    clock.start();
    m_harness->run(m_harness->left(), channelCall(QStringLiteral("v.setScrollAndHeight(120.5, 9000)")));
    QVERIFY(waitForEnd(waiter, 10000) >= 0);
    // The report does not end the wait on arrival: at least 100 ms pass first.
    QVERIFY(clock.elapsed() >= 100);
    QVERIFY(waiter->ok);
}

void TestJSInterface::reportOfAnEarlierCaptureIsDropped()
{
    JsWaiter *waiter = jsWaiter();
    waiter->start(1500);
    // Both reports are made directly, so no event loop turn comes between them and the reset.
    // Whatever they put off falls due in the new capture.
    channelObject()->setScrollAndHeight(10, 20);
    channelObject()->isLoading(2);
    m_harness->engine()->resetCaptureContext();
    waiter->start(1500);
    QVERIFY(waitForEnd(waiter, 5000) >= 0);
    // The second wait has to run into its own bound of 1500 ms, which leaves ok false.
    QVERIFY2(!waiter->ok, "the report of the earlier capture ended the new wait");
}

void TestJSInterface::malformedScrollReportFailsTheWaitAtOnce_data()
{
    QTest::addColumn<QString>("call");
    // The channel's script sends its messages as JSON, which has no NaN or Infinity: both travel
    // as null.
    QTest::newRow("not a number") << "v.setScrollAndHeight(NaN, 10)";
    QTest::newRow("infinite") << "v.setScrollAndHeight(0, Infinity)";
    QTest::newRow("negative height") << "v.setScrollAndHeight(0, -5)";
    QTest::newRow("text") << "v.setScrollAndHeight('top', 'bottom')";
    QTest::newRow("objects") << "v.setScrollAndHeight({}, [])";
    QTest::newRow("element step with text") << "v.scrollDiv(false, false, 'a', 10, 10, '')";
    // 1e12 is a finite number but does not fit a 32-bit int, so a check for being a number would
    // not catch it.
    QTest::newRow("element step out of range") << "v.scrollDiv(false, false, 1e12, 10, 10, '')";
}

void TestJSInterface::malformedScrollReportFailsTheWaitAtOnce()
{
    QFETCH(QString, call);
    JsWaiter *waiter = jsWaiter();
    // The wait's bound is twice the 10000 ms the test allows, so a wait left to time out shows as
    // -1.
    waiter->start(20000);
    m_harness->run(m_harness->left(), channelCall(call));
    const qint64 elapsed = waitForEnd(waiter, 10000);
    QVERIFY2(elapsed >= 0, "a malformed report left the wait to its bound");
    QVERIFY(!waiter->ok);
}

void TestJSInterface::saveSourceAnswersOneEvenWithoutEngine()
{
    m_harness->run(m_harness->left(),
                   channelCall(QStringLiteral("v.saveSource('<html></html>', false, true, "
                                              "function (r) { window.saved = r; })")));
    // The reply comes back through the page's callback, so the variable is read again until it is
    // set.
    QTRY_COMPARE(m_harness->run(m_harness->left(), QStringLiteral("window.saved")).toInt(), 1);

    // With null for its collaborators the engine still makes its channel object, and saveSource
    // must answer 1.
    auto *engine = new Vevovovir(QString(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr);
    JSInterface *orphan = engine->findChild<JSInterface *>();
    QCOMPARE(orphan->saveSource(QStringLiteral("<p>x</p>"), true, true), 1);
    delete engine;
    // Lets anything still queued run after the engine is gone.
    QTest::qWait(50);
}

void TestJSInterface::downloadReportsIgnoreTheEpoch()
{
    Vevovovir *engine = m_harness->engine();
    m_harness->run(m_harness->left(), channelCall(QStringLiteral("v.endDownload(3, false)")));
    // The same reset that drops a scroll report must leave the download count alone.
    engine->resetCaptureContext();
    QTRY_COMPARE(engine->LeftDownloads(), 3);
    channelObject()->endDownload(-1, true);
    engine->completeCaptureContext();
    QTRY_COMPARE(engine->LeftDownloads(), -1);
    // The click is reported before the reset and still ends, as answered, a wait started after it.
    // The 3000 ms allowed is below the wait's 5000 ms bound, so a time-out cannot pass for it.
    channelObject()->clickDownload();
    engine->resetCaptureContext();
    JsWaiter *waiter = jsWaiter();
    waiter->start(5000);
    QVERIFY(waitForEnd(waiter, 3000) >= 0);
    QVERIFY(waiter->ok);
    QCOMPARE(engine->LeftDownloads(), -1);
}

void TestJSInterface::elementStepEndsTheWaitBeforeItsReport()
{
    LogCapture log;
    JsWaiter *waiter = jsWaiter();
    waiter->start(20000);
    QElapsedTimer clock;
    clock.start();
    channelObject()->scrollDiv(false, false, 100, 2000, 500, QString());
    // The call has returned with its exit line logged, while the wait ends 100 to 1000 ms after
    // the call.
    QCOMPARE(log.messagesContaining(QStringLiteral("jsinterface scrolldiv exit")).size(), 1);
    QVERIFY(waitForEnd(waiter, 5000) >= 0);
    const qint64 ended = clock.elapsed();
    QVERIFY(ended >= 100);
    QVERIFY(ended < 1000);
    QVERIFY(waiter->ok);
}

ENGINE_TEST_MAIN(TestJSInterface)
#include "tst_jsinterface.moc"

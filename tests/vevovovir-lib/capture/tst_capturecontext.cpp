/*
 * Checks the capture engine's bookkeeping outside a running capture: end statuses and their texts,
 * the epoch counter, the cancel flag and the reaction to a dead renderer. Each test builds its own
 * CaptureHarness, takes the engine from it and drives the setters directly, so no engine state
 * passes from one test to the next. The harness records finishing callbacks in finishes, and
 * several tests require that list to stay empty because no capture was opened. The renderer test
 * also needs a local server and a loaded page.
 */
#include "capture/vevovovir.h"

#include "capture/jswaiter.h"
#include "captureharness.h"
#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class TestCaptureContext : public QObject
{
    Q_OBJECT

private slots:
    void endStatusTexts_data();
    void endStatusTexts();
    void resetAndCompleteAdvanceTheEpoch();
    void unguardedContextIsValidWithoutAskingThePage();
    void cancellationFailsBothWaits();
    void controllerStatusesStay();
    void rendererCrashWithoutGuard();
};

void TestCaptureContext::endStatusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("completed") << 0
                               << "Completed Scroll: The evidence collection concluded "
                                  "successfully after scrolling to the end of the page.";
    QTest::newRow("unresponsive") << 1
                                  << "JavaScript Unresponsive: The JavaScript execution became "
                                     "unresponsive, leading to termination.";
    QTest::newRow("renderer") << 2
                              << "Renderer Crash: The rendering engine encountered an "
                                 "unexpected error and crashed.";
    QTest::newRow("cancelled") << 3
                               << "User Cancellation: The user manually stopped the evidence "
                                  "collection process.";
    QTest::newRow("space") << 4
                           << "Lack of space: Sablonet, to preserve the evidence, stopped the "
                              "acquisition due to limited disk space available";
    // Status 5 takes a variable part: the stop reason goes between the brackets. With no reason
    // recorded, as here, the text ends in an empty pair.
    QTest::newRow("stopped without reason")
        << 5
        << "Capture stopped: the original page or selected content changed or could not be "
           "verified. Only previously captured data was preserved. []";
    QTest::newRow("out of range") << 7 << "UNKNOWN";
    QTest::newRow("negative") << -1 << "UNKNOWN";
}

void TestCaptureContext::endStatusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    CaptureHarness harness;
    // The cast lets the out-of-range rows reach the engine. The integer comparison below shows
    // that such a value is stored unchanged: 7 comes back as 7 while its text is UNKNOWN.
    harness.engine()->setEndStatus(static_cast<Vevovovir::EndStatus>(status));
    QCOMPARE(harness.engine()->endStatusAsString(), text);
    QCOMPARE(int(harness.engine()->endStatus()), status);
}

void TestCaptureContext::resetAndCompleteAdvanceTheEpoch()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    // The starting value is read, not assumed, because the steps are what matters: the reset gives
    // start + 1 and completing gives start + 2.
    const quint64 start = engine->captureEpoch();
    // Raised first, so that the check after the reset proves that the reset lowers it.
    engine->setPageShotCancelled(true);
    engine->resetCaptureContext();
    QCOMPARE(engine->captureEpoch(), start + 1);
    QVERIFY(!engine->pageShotCancelled());
    QVERIFY(engine->captureStopReason().isEmpty());
    engine->completeCaptureContext();
    QCOMPARE(engine->captureEpoch(), start + 2);
    QVERIFY(harness.finishes.isEmpty());
}

void TestCaptureContext::unguardedContextIsValidWithoutAskingThePage()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    engine->resetCaptureContext();
    // No view at all: nothing to ask, and nothing asked.
    QVERIFY(engine->captureContextValid());
    engine->setWebViews(QVariant::fromValue<QObject *>(harness.left()), QVariant());
    QVERIFY(engine->captureContextValid());
}

void TestCaptureContext::cancellationFailsBothWaits()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    const QList<JsWaiter *> waiters =
        engine->findChildren<JsWaiter *>(Qt::FindDirectChildrenOnly);
    // Guards the at(1) accesses below. Both waiters are treated alike, so their order among the
    // engine's children does not matter.
    QCOMPARE(waiters.size(), 2);
    QSignalSpy firstDone(waiters.at(0), &JsWaiter::done);
    QSignalSpy secondDone(waiters.at(1), &JsWaiter::done);
    QSignalSpy changed(engine, &Vevovovir::pageShotCancelledChanged);
    // The 60000 ms limit lies far beyond this test's run time, and no event loop runs before the
    // counts are compared. The done signals must therefore come from inside the cancelling call,
    // not from a timeout.
    waiters.at(0)->start(60000);
    waiters.at(1)->start(60000);
    engine->setPageShotCancelled(true);
    QCOMPARE(firstDone.count(), 1);
    QCOMPARE(secondDone.count(), 1);
    QVERIFY(!waiters.at(0)->ok);
    QVERIFY(!waiters.at(1)->ok);
    QCOMPARE(engine->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(engine->pageShotCancelled());
    // Lowering the flag signals a second change but does not take back the status that raising it
    // has set.
    engine->setPageShotCancelled(false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(engine->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(harness.finishes.isEmpty());
}

void TestCaptureContext::controllerStatusesStay()
{
    CaptureHarness harness;
    Vevovovir *engine = harness.engine();
    engine->setPageShotCancelled(true);
    // Has to follow the cancel, which sets UserCancellation itself; in the other order the
    // controller's status would be overwritten.
    engine->setEndStatus(Vevovovir::LackOfSpace);
    engine->resetCaptureContext();
    // A reset starts a new context; the status of the last capture stays
    // readable for the controller's finalisation.
    QCOMPARE(engine->endStatus(), Vevovovir::LackOfSpace);
    QVERIFY(engine->endStatusAsString().startsWith(QStringLiteral("Lack of space: ")));
}

void TestCaptureContext::rendererCrashWithoutGuard()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, "<html><body>x</body></html>", {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(server.url())));
    Vevovovir *engine = harness.engine();
    engine->setWebViews(QVariant::fromValue<QObject *>(harness.left()),
                        QVariant::fromValue<QObject *>(harness.right()));
    QSignalSpy crashed(engine, &Vevovovir::rendererCrashedChanged);
    // Counted before the kill, so that the reload shows up as an additional request.
    const int requests = server.requests().size();
    const qint64 pid = WebViewAdapter::forView(harness.left())->renderProcessPid();
    QVERIFY(pid > 0);
    // SIGKILL cannot be caught, so the renderer ends without any farewell to the engine. A result
    // of 0 says that the signal was sent; the engine learns of the death later, hence the retrying
    // comparison below.
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QTRY_COMPARE(crashed.count(), 1);
    QVERIFY(engine->rendererCrashed());
    QCOMPARE(engine->endStatus(), Vevovovir::RendererCrash);
    QVERIFY(engine->captureStopReason().isEmpty());
    // The view is reloaded; no capture was open, so none is finished.
    QTRY_VERIFY(server.requests().size() > requests);
    // Leaves a late finishing callback time to arrive before its absence is checked.
    QTest::qWait(200);
    QVERIFY(harness.finishes.isEmpty());
}

ENGINE_TEST_MAIN(TestCaptureContext)
#include "tst_capturecontext.moc"

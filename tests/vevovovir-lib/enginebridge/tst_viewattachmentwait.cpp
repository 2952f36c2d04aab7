#include "devtoolsrelay.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "recordinginterceptor.h"
#include "signalwait.h"

#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/viewattachmentwait.h"

#include <QtWebEngineQuick/private/qquickwebenginenewwindowrequest_p.h>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTest>

// The wait a view makes before its first load: it reports the view attached only
// once the view's page is observed and the interceptor captures it, so that the
// load's first request is recorded; a view whose page no interceptor captures is
// reported failed with the reason when the bound passes. The bridge reaches the
// engine through a relay of the test's own, which can hold the engine's replies.
class TestViewAttachmentWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void attachedViewRecordsItsFirstRequest();
    void viewNoInterceptorCapturesFails();
    // Views that came before, in any way, leave a later view to be attached and its
    // page captured.
    void laterViewAttaches_data();
    void laterViewAttaches();
    // A pop-up adopted into a view of its own is captured, also when it loads again.
    void adoptedPopupIsCaptured();
    // The wait is for the engine to answer the page's capture set-up, not only for the
    // set-up to be sent: with its Network.enable reply held, the page found and observed
    // is not yet attached; released, it is and its first page's body is captured with no
    // earlier load; never answered, the wait fails and says why.
    void firstLoadFollowsTheAcknowledgement_data();
    void firstLoadFollowsTheAcknowledgement();
    // A view whose page was attached before it had a renderer, and first loads after a
    // command's time-out: its set-up, which only a renderer answers, has waited for it.
    void viewFirstLoadedLateIsCaptured();

private:
    struct Capture
    {
        LocalHttpServer site;
        QQuickWebEngineProfile profile;
        RecordingInterceptor interceptor;
    };
    static void setUp(Capture &capture, const QString &storageName);
    // Empty once the wait reports the view attached; the reason otherwise.
    static QString attach(const EngineTestSupport::View &view, Capture &capture);
    static bool captured(const Capture &capture, const QUrl &url, int times);
    // Until the view's page is found and observed and its Network.enable reply is held.
    bool heldOnceFound(const EngineTestSupport::View &view, const Capture &capture);

    std::unique_ptr<DevToolsRelay> m_relay;
};

void TestViewAttachmentWait::initTestCase()
{
    // Before anything of the bridge connects.
    m_relay = std::make_unique<DevToolsRelay>();
    QVERIFY(m_relay->isListening());
}

void TestViewAttachmentWait::cleanup()
{
    m_relay->release();
    DevToolsClient::instance()->setCommandTimeout(30000);
}

void TestViewAttachmentWait::setUp(Capture &capture, const QString &storageName)
{
    QVERIFY(capture.site.listen());
    for (const QByteArray path : {"/first", "/opened", "/later"})
        capture.site.setResponse(path, 200, "<html><body>" + path + "</body></html>",
                                 {{"Content-Type", "text/html"}});
    capture.site.setResponse("/opener", 200,
                             "<html><body><a id='pop' href='/opened' target='_blank'>pop</a>"
                             "</body></html>",
                             {{"Content-Type", "text/html"}});
    capture.profile.setOffTheRecord(true);
    QVERIFY(capture.interceptor.installOn(&capture.profile, storageName));
}

QString TestViewAttachmentWait::attach(const EngineTestSupport::View &view, Capture &capture)
{
    ViewAttachmentWait wait(view.item(), &capture.interceptor, 30000);
    QSignalSpy attached(&wait, &ViewAttachmentWait::attached);
    QSignalSpy failed(&wait, &ViewAttachmentWait::failed);
    wait.start();
    if (!SignalWait::polling([&] { return !attached.isEmpty() || !failed.isEmpty(); }, 40000, 20))
        return QStringLiteral("no answer from the wait");
    return failed.isEmpty() ? QString() : failed.constFirst().constFirst().toString();
}

bool TestViewAttachmentWait::captured(const Capture &capture, const QUrl &url, int times)
{
    return SignalWait::polling(
        [&] { return capture.interceptor.responsesFor(url).size() >= times; }, 20000, 50);
}

void TestViewAttachmentWait::laterViewAttaches_data()
{
    QTest::addColumn<int>("views");
    QTest::addColumn<bool>("waitEach");
    QTest::addColumn<bool>("loadEach");
    QTest::newRow("created and destroyed at once") << 4 << false << false;
    QTest::newRow("destroyed while waiting") << 4 << true << false;
    QTest::newRow("destroyed after a load") << 2 << true << true;
}

void TestViewAttachmentWait::laterViewAttaches()
{
    QFETCH(int, views);
    QFETCH(bool, waitEach);
    QFETCH(bool, loadEach);
    Capture capture;
    setUp(capture, QStringLiteral("views-come-and-go"));
    if (QTest::currentTestFailed())
        return;
    const QUrl first(capture.site.url(QStringLiteral("/first")));
    for (int i = 0; i < views; ++i) {
        EngineTestSupport::View passing(&capture.profile);
        std::unique_ptr<ViewAttachmentWait> wait;
        if (waitEach) {
            wait = std::make_unique<ViewAttachmentWait>(passing.item(), &capture.interceptor, 30000);
            wait->start();
        }
        if (loadEach) {
            QVERIFY2(attach(passing, capture).isEmpty(), "a passing view was not attached");
            QVERIFY(passing.load(first));
        }
        // The view goes first, while its wait may still run.
        passing.destroyView();
    }
    EngineTestSupport::View later(&capture.profile);
    const QString reason = attach(later, capture);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    const QUrl url(capture.site.url(QStringLiteral("/later")));
    QVERIFY(later.load(url));
    QVERIFY(captured(capture, url, 1));
    QCOMPARE(capture.interceptor.recordedFor(url).size(), 1);
}

void TestViewAttachmentWait::adoptedPopupIsCaptured()
{
    Capture capture;
    setUp(capture, QStringLiteral("adopted-popup"));
    if (QTest::currentTestFailed())
        return;
    EngineTestSupport::View opener(&capture.profile);
    EngineTestSupport::View popup(&capture.profile);
    QString reason = attach(opener, capture);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    connect(opener.item(), &QQuickWebEngineView::newWindowRequested, this,
            [&](QQuickWebEngineNewWindowRequest *request) { request->openIn(popup.item()); });
    QVERIFY(opener.load(capture.site.url(QStringLiteral("/opener"))));
    opener.item()->runJavaScript(QStringLiteral("document.getElementById('pop').click()"));
    const QUrl opened(capture.site.url(QStringLiteral("/opened")));
    QVERIFY(captured(capture, opened, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!popup.item()->isLoading() && popup.item()->url() == opened, 20000);

    // The adopted page goes on being captured: a reload reaches the server and the record.
    const int served = capture.site.requests().size();
    popup.item()->reload();
    QVERIFY(captured(capture, opened, 2));
    QVERIFY(capture.site.requests().size() > served);

    // And a view made after it is attached before its first load.
    EngineTestSupport::View later(&capture.profile);
    reason = attach(later, capture);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    const QUrl url(capture.site.url(QStringLiteral("/later")));
    QVERIFY(later.load(url));
    QVERIFY(captured(capture, url, 1));
}

void TestViewAttachmentWait::attachedViewRecordsItsFirstRequest()
{
    LocalHttpServer site;
    QVERIFY(site.listen());
    site.setResponse("/first", 200, "<html><body>first</body></html>",
                     {{"Content-Type", "text/html"}});
    QQuickWebEngineProfile profile;
    profile.setOffTheRecord(true);
    RecordingInterceptor interceptor;
    QVERIFY(interceptor.installOn(&profile, QStringLiteral("attachment-wait")));
    EngineTestSupport::View view(&profile);
    ViewAttachmentWait wait(view.item(), &interceptor, 30000);
    QSignalSpy attached(&wait, &ViewAttachmentWait::attached);
    QSignalSpy failed(&wait, &ViewAttachmentWait::failed);
    wait.start();
    const bool reported = attached.wait(30000) || !failed.isEmpty();
    const QString reason =
        failed.isEmpty() ? QString() : failed.constFirst().constFirst().toString();
    QVERIFY2(reported && failed.isEmpty(), qPrintable(reason));
    QCOMPARE(attached.size(), 1);
    QVERIFY(site.requests().isEmpty());
    const QUrl first(site.url(QStringLiteral("/first")));
    QVERIFY(view.load(first));
    QVERIFY(SignalWait::polling([&] { return !interceptor.responsesFor(first).isEmpty(); },
                                20000, 50));
    QCOMPARE(interceptor.recordedFor(first).size(), 1);
    QVERIFY(failed.isEmpty());
}

void TestViewAttachmentWait::viewNoInterceptorCapturesFails()
{
    QQuickWebEngineProfile profile;
    profile.setOffTheRecord(true);
    profile.setStorageName(QStringLiteral("uncaptured"));
    RecordingInterceptor interceptor;
    EngineTestSupport::View view(&profile);
    ViewAttachmentWait wait(view.item(), &interceptor, 3000);
    QSignalSpy attached(&wait, &ViewAttachmentWait::attached);
    QSignalSpy failed(&wait, &ViewAttachmentWait::failed);
    wait.start();
    QVERIFY(failed.wait(30000));
    QCOMPARE(failed.size(), 1);
    QVERIFY(attached.isEmpty());
    QVERIFY2(!failed.constFirst().constFirst().toString().isEmpty(), "no reason given");
}

bool TestViewAttachmentWait::heldOnceFound(const EngineTestSupport::View &view,
                                               const Capture &capture)
{
    auto *registry = DevToolsSessionRegistry::instance();
    return SignalWait::polling(
        [&] {
            const QString sessionId = registry->sessionForView(view.item());
            return !sessionId.isEmpty() && capture.interceptor.observes(sessionId)
                   && m_relay->heldSessions().contains(sessionId);
        },
        40000, 20);
}

void TestViewAttachmentWait::firstLoadFollowsTheAcknowledgement_data()
{
    QTest::addColumn<bool>("released");
    QTest::newRow("held, then released") << true;
    QTest::newRow("never answered") << false;
}

void TestViewAttachmentWait::firstLoadFollowsTheAcknowledgement()
{
    QFETCH(bool, released);
    Capture capture;
    setUp(capture, QStringLiteral("acknowledgement-%1").arg(released));
    if (QTest::currentTestFailed())
        return;
    m_relay->holdReplies(QStringLiteral("Network.enable"));
    EngineTestSupport::View view(&capture.profile);
    ViewAttachmentWait wait(view.item(), &capture.interceptor, released ? 60000 : 5000);
    QSignalSpy attached(&wait, &ViewAttachmentWait::attached);
    QSignalSpy failed(&wait, &ViewAttachmentWait::failed);
    wait.start();
    QVERIFY(heldOnceFound(view, capture));
    QVERIFY(attached.isEmpty());
    if (released)
        m_relay->release();
    QVERIFY(SignalWait::polling([&] { return !attached.isEmpty() || !failed.isEmpty(); },
                                60000, 20));
    QVERIFY(capture.site.requests().isEmpty());
    if (!released) {
        QVERIFY(attached.isEmpty());
        QCOMPARE(failed.size(), 1);
        const QString reason = failed.constFirst().constFirst().toString();
        QVERIFY2(reason.contains(QLatin1String("not acknowledged")), qPrintable(reason));
        return;
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));

    // The view's very first page, with its body.
    const QUrl first(capture.site.url(QStringLiteral("/first")));
    QVERIFY(view.load(first));
    QVERIFY(SignalWait::polling(
        [&] { return !capture.interceptor.bodiesFor(first, true).isEmpty(); }, 30000, 20));
    const auto body = capture.interceptor.bodiesFor(first, true).constFirst();
    QVERIFY2(body->reason == BodyCaptureEndReason::Complete, qPrintable(body->errorText));
    QCOMPARE(body->bytes, QByteArray("<html><body>/first</body></html>"));
    QCOMPARE(capture.interceptor.recordedFor(first).size(), 1);
}

void TestViewAttachmentWait::viewFirstLoadedLateIsCaptured()
{
    Capture capture;
    setUp(capture, QStringLiteral("first-loaded-late"));
    if (QTest::currentTestFailed())
        return;
    auto *registry = DevToolsSessionRegistry::instance();
    auto *client = DevToolsClient::instance();
    // With the profile observed already, a new page is attached as it is made, held
    // before its renderer exists.
    EngineTestSupport::View earlier(&capture.profile);
    QVERIFY(attach(earlier, capture).isEmpty());
    QSignalSpy observed(registry, &DevToolsSessionRegistry::sessionAttached);
    client->setCommandTimeout(1000);
    EngineTestSupport::View view(&capture.profile);
    QString sessionId;
    QVERIFY(SignalWait::polling(
        [&] {
            for (const QList<QVariant> &session : std::as_const(observed)) {
                if (session.value(2).value<QObject *>() == &capture.profile)
                    sessionId = session.value(0).toString();
            }
            return !sessionId.isEmpty();
        },
        40000, 20));
    QVERIFY(!registry->isCaptureAcknowledged(sessionId));
    // A command sent after the set-up, with the time-out, has timed out: the set-up
    // has waited longer.
    const auto expiry = std::make_shared<QString>();
    client->send(QStringLiteral("Runtime.evaluate"),
                 {{QStringLiteral("expression"), QStringLiteral("1")}}, sessionId, [expiry](const QJsonObject &, const QString &error) {
                     *expiry = error.isEmpty() ? QStringLiteral("answered") : error;
                 });
    QVERIFY(SignalWait::polling([&] { return !expiry->isEmpty(); }, 30000, 20));
    QCOMPARE(*expiry, QStringLiteral("timeout"));
    client->setCommandTimeout(30000);

    const QString reason = attach(view, capture);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    const QUrl url(capture.site.url(QStringLiteral("/later")));
    QVERIFY(view.load(url));
    QVERIFY(SignalWait::polling(
        [&] { return !capture.interceptor.bodiesFor(url, true).isEmpty(); }, 30000, 20));
    QCOMPARE(capture.interceptor.bodiesFor(url, true).constFirst()->bytes,
             QByteArray("<html><body>/later</body></html>"));
}

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    if (!DevToolsRelay::divertEngine())
        return 1;
    const auto app = EngineTestSupport::createApplication(argc, argv);
    TestViewAttachmentWait test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewattachmentwait.moc"

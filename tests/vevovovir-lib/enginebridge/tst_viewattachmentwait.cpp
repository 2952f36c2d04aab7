#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "recordinginterceptor.h"
#include "signalwait.h"

#include "enginebridge/viewattachmentwait.h"

#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTest>

// The wait a view makes before its first load: it reports the view attached only
// once the view's page is observed and the interceptor captures it, so that the
// load's first request is recorded; a view whose page no interceptor captures is
// reported failed with the reason when the bound passes.
class TestViewAttachmentWait : public QObject
{
    Q_OBJECT

private slots:
    void attachedViewRecordsItsFirstRequest();
    void viewNoInterceptorCapturesFails();
};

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

ENGINE_TEST_MAIN(TestViewAttachmentWait)
#include "tst_viewattachmentwait.moc"

/*
 * Checks which proxies IsolatedProxy takes, that a page of an isolated profile loads through the
 * proxy, and that loopback addresses still go direct. Local servers play both site and proxy, and
 * the page title tells which of them answered. The application proxy belongs to the whole process
 * and Qt Test runs the slots in the order of declaration, so order matters: the refusals leave the
 * proxy as it was, the page test needs that untouched state and then fixes the route, and the
 * loopback test comes last.
 */
#include "enginebridge/isolatedproxy.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"

#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtWebEngineQuick>

namespace {
// Nothing but the proxy can answer for this name: the engine resolves no name
// at all in this process, and .test is reserved.
const QString EvidenceUrl = QStringLiteral("http://evidence.test/page");

QNetworkProxy httpProxy(quint16 port)
{
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port);
}

bool loadPage(QWebEnginePage &page, const QUrl &url)
{
    // The spy is connected before the load starts, so the end cannot be missed. The result is
    // false both on a timeout and on a load that ended in failure.
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(url);
    return loaded.wait(20000) && loaded.first().first().toBool();
}
} // namespace

class TestIsolatedProxy : public QObject
{
    Q_OBJECT

private slots:
    void proxiesThatCannotIsolateAreRefused_data()
    {
        QTest::addColumn<QNetworkProxy>("proxy");
        QTest::newRow("no proxy") << QNetworkProxy(QNetworkProxy::NoProxy);
        QTest::newRow("default") << QNetworkProxy(QNetworkProxy::DefaultProxy);
        QTest::newRow("caching") << QNetworkProxy(QNetworkProxy::HttpCachingProxy,
                                                  QStringLiteral("127.0.0.1"), 3128);
        // This row and the next use proxy types that could isolate, so only the empty host or the
        // port 0 can be the cause of the refusal.
        QTest::newRow("no host") << QNetworkProxy(QNetworkProxy::HttpProxy, QString(), 3128);
        QTest::newRow("no port") << QNetworkProxy(QNetworkProxy::Socks5Proxy,
                                                  QStringLiteral("127.0.0.1"), 0);
    }

    void proxiesThatCannotIsolateAreRefused()
    {
        QFETCH(QNetworkProxy, proxy);
        QWebEngineProfile profile;
        const QNetworkProxy before = QNetworkProxy::applicationProxy();
        LogCapture log;
        QVERIFY(!IsolatedProxy::setIsolatedProxy(&profile, proxy));
        QCOMPARE(log.messagesContaining(QStringLiteral("Proxy isolation not available")).size(),
                 1);
        // A refusal must leave no trace: the call may log, but not change the route of the
        // process.
        QCOMPARE(QNetworkProxy::applicationProxy(), before);
    }

    // A proxy switch of the engine replaces the application proxy.
    void engineSwitchesAreRefused()
    {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        // Appended to the present flags, so the switches the test run depends on stay in place.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --proxy-server=127.0.0.1:1");
        QVERIFY(IsolatedProxy::refusal(httpProxy(3128)).contains(QLatin1String("--proxy-server")));
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
        // With the flags restored the same proxy is acceptable again, so the refusal came from the
        // switch and is worked out anew on each call.
        QVERIFY(IsolatedProxy::refusal(httpProxy(3128)).isEmpty());
    }

    // The engine already loaded a page on the system proxy configuration (Qt's
    // default without an application proxy) when a new profile is isolated.
    void pageLoadsThroughTheProxy()
    {
        QVERIFY(QNetworkProxyFactory::usesSystemConfiguration());
        LocalHttpServer site;
        QVERIFY(site.listen());
        site.setResponse("/", 200, "<html><title>direct</title></html>",
                         {{"Content-Type", "text/html"}});
        LocalHttpServer proxy;
        QVERIFY(proxy.listen());
        // A client sends a proxy the absolute URL in its request line, so the answer is stored
        // under the whole URL and not under "/page".
        proxy.setResponse(EvidenceUrl.toUtf8(), 200, "<html><title>via proxy</title></html>",
                          {{"Content-Type", "text/html"}});
        QWebEngineProfile before;
        QWebEnginePage direct(&before);
        QVERIFY(loadPage(direct, QUrl(site.url())));

        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QVERIFY(IsolatedProxy::setIsolatedProxy(&profile, httpProxy(proxy.port())));
        QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());
        QVERIFY(loadPage(page, QUrl(EvidenceUrl)));
        QCOMPARE(page.title(), QStringLiteral("via proxy"));
        QCOMPARE(proxy.requests().first().target, EvidenceUrl.toUtf8());

        // The route of the process is fixed once isolated.
        QWebEngineProfile other;
        // Another profile may share the proxy already in force, but a different port is refused
        // and the application proxy keeps its value.
        QVERIFY(IsolatedProxy::setIsolatedProxy(&other, httpProxy(proxy.port())));
        QVERIFY(!IsolatedProxy::setIsolatedProxy(&other, httpProxy(proxy.port() + 1)));
        QCOMPARE(QNetworkProxy::applicationProxy().port(), proxy.port());
    }

    // The engine's fixed bypass rules: loopback stays direct, as the class says.
    void loopbackBypassesTheProxy()
    {
        LocalHttpServer proxy;
        QVERIFY(proxy.listen());
        LocalHttpServer site;
        QVERIFY(site.listen());
        site.setResponse("/", 200, "<html><title>direct</title></html>",
                         {{"Content-Type", "text/html"}});
        // Set directly, not through setIsolatedProxy(): the route was fixed by the test before,
        // and this server may have another port, which would be refused.
        QNetworkProxy::setApplicationProxy(httpProxy(proxy.port()));
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QVERIFY(loadPage(page, QUrl(site.url())));
        QCOMPARE(page.title(), QStringLiteral("direct"));
        QVERIFY(proxy.requests().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // This switch holds blanks, which QTWEBENGINE_CHROMIUM_FLAGS cannot carry.
    std::vector<char *> engineArguments = EngineTestSupport::engineArguments(
        argc, argv, {"--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"});
    // QGuiApplication keeps a reference to the count and uses the argument array for its whole
    // life, so both are declared before it and outlive it.
    int engineArgc = int(engineArguments.size());
    // Has to run before the application object is created.
    QtWebEngineQuick::initialize();
    QGuiApplication app(engineArgc, engineArguments.data());
    TestIsolatedProxy test;
    // Qt Test gets the original arguments, because it would reject the engine's switches as
    // unknown options.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_isolatedproxy.moc"

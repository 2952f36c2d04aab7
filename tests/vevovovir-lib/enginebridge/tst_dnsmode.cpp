#include "enginebridge/dnsmode.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtWebEngineQuick>

// The engine is started with the only secure-DNS features its library names;
// setDnsMode must then report applied exactly when a DNS-over-HTTPS resolver of
// the test's own is used.
class TestDnsMode : public QObject
{
    Q_OBJECT

private slots:
    void systemResolverNeedsNothing()
    {
        LogCapture log;
        QVERIFY(DnsMode::setDnsMode(DnsMode()));
        QVERIFY(log.messagesContaining(QStringLiteral("not applied")).isEmpty());
    }

    void secureModesAreReportedNotApplied_data()
    {
        QTest::addColumn<DnsMode::SecureDnsMode>("mode");
        QTest::newRow("secure with fallback") << DnsMode::SecureDnsMode::SecureWithFallback;
        QTest::newRow("secure only") << DnsMode::SecureDnsMode::SecureOnly;
    }

    void secureModesAreReportedNotApplied()
    {
        QFETCH(DnsMode::SecureDnsMode, mode);
        LogCapture log;
        DnsMode dns;
        dns.secureMode = mode;
        dns.serverTemplates = {QStringLiteral("https://127.0.0.1:1/dns-query{?dns}")};
        QVERIFY(!DnsMode::setDnsMode(dns));
        QCOMPARE(log.messagesContaining(QStringLiteral("not applied")).size(), 1);
    }

    // A name under the reserved .test domain resolves only through the test's
    // resolver, so the system resolver cannot make the page load by fallback.
    void reportMatchesWhatTheEngineDoes()
    {
        QTcpServer resolver;
        QVERIFY(resolver.listen(QHostAddress::LocalHost));
        int resolverConnections = 0;
        connect(&resolver, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = resolver.nextPendingConnection()) {
                ++resolverConnections;
                socket->close();
            }
        });
        LocalHttpServer server;
        QVERIFY(server.listen());
        server.setResponse("/", 200, "<html><title>resolved</title></html>",
                           {{"Content-Type", "text/html"}});

        DnsMode dns;
        dns.secureMode = DnsMode::SecureDnsMode::SecureOnly;
        dns.serverTemplates = {
            QStringLiteral("https://127.0.0.1:%1/dns-query{?dns}").arg(resolver.serverPort())};
        const bool applied = DnsMode::setDnsMode(dns);

        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(QStringLiteral("http://doh-check.test:%1/").arg(server.port())));
        QVERIFY(loaded.wait(60000));
        QCOMPARE(applied, loaded.first().first().toBool());
        QCOMPARE(applied, resolverConnections > 0);
        QCOMPARE(applied, !server.requests().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--enable-features=DnsOverHttpsUpgrade,AsyncDns");
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestDnsMode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dnsmode.moc"

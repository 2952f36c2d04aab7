/*
 * Checks which proxy route ProxyRoute::choose() picks when several sources are present, and what
 * install() then does to the application proxy. Each source carries its own host, so the host
 * found after installing tells which one won. The order that the rows establish is I2P, hosted
 * workspace, automation, Tor and last the configured proxy. sourcesFor() turns the flags of a row
 * into the input, and init() puts a marker proxy in place so that an install() that changes
 * nothing can be seen.
 */
#include "process/startup/proxyroute.h"

#include "testfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QJsonObject proxyObject(const QString &host, const QString &port, const QString &type,
                        bool enabled)
{
    return {{"ip", host},
            {"port", port},
            {"type", type},
            {"enabled", enabled},
            {"username", "investigator"}};
}

// The hosted file, the automation file and the configuration all keep their proxy under this same
// key.
QJsonObject holding(const QJsonObject &proxy)
{
    return {{"proxy", proxy}};
}

// Which of the five sources are present for a case; every present one names
// a different host so that the chosen one shows.
struct Present
{
    // The rows fill these fields by position, so their order must not change: Present{false,
    // false, false, true, true, 9150} means Tor on, configured proxy enabled, Tor port 9150.
    bool i2p = false;
    bool hosted = false;
    bool automated = false;
    bool tor = false;
    bool configuredEnabled = true;
    int torPort = 0; // the setting "network.tor"/"port"; 0 leaves it out
};

} // namespace

Q_DECLARE_METATYPE(Present)
Q_DECLARE_METATYPE(ProxyRoute::Kind)

class TestProxyRoute : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstApplicableRouteWins_data();
    void firstApplicableRouteWins();
    void unreadableAutomationFileGivesEmptyProxy();

private:
    ProxyRoute::Sources sourcesFor(const Present &present) const;

    QTemporaryDir m_temp;
    QString m_automationFile;
    // A host that no source uses. Finding it after install() means that the application proxy was
    // left alone.
    const QNetworkProxy m_untouched{QNetworkProxy::HttpProxy, "untouched.test", 1};
};

void TestProxyRoute::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // The hosted-session file lives in the temporary folder.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    writeTestFile(m_temp, QStringLiteral("zk"),
                  QJsonDocument(holding(proxyObject("hosted.test", "3128", "HTTP", true)))
                      .toJson());
    m_automationFile = writeTestFile(
        m_temp, QStringLiteral("automation.json"),
        QJsonDocument(holding(proxyObject("automation.test", "1080", "SOCKS", true))).toJson());
}

// Runs before every data row as well. The application proxy is global to the process, so the
// result of one row would otherwise show in the next.
void TestProxyRoute::init()
{
    QNetworkProxy::setApplicationProxy(m_untouched);
}

ProxyRoute::Sources TestProxyRoute::sourcesFor(const Present &present) const
{
    ProxyRoute::Sources sources;
    sources.i2pEnabled = present.i2p;
    sources.i2pGate = QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 47001);
    sources.hostedWorkspace = present.hosted;
    sources.automated = present.automated;
    sources.automationFile = present.automated ? m_automationFile : QString();
    sources.torEnabled = present.tor;
    QJsonObject configuration =
        holding(proxyObject("configured.test", "8080", "HTTP", present.configuredEnabled));
    // With torPort 0 the entry is missing and the expected port is 905; with 9150 that value is
    // used. "network.tor" is one key with a dot in it, not a path through two objects.
    if (present.torPort)
        configuration.insert("network.tor", QJsonObject{{"port", present.torPort}});
    sources.configJson = {{"configuration", configuration}};
    return sources;
}

// The rows drop the leading source one after another, so each route is seen to win over those
// below it. The window column is false wherever the hosted or automated flag is set, even when I2P
// is the route chosen.
void TestProxyRoute::firstApplicableRouteWins_data()
{
    QTest::addColumn<Present>("present");
    QTest::addColumn<ProxyRoute::Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("proxied");

    using K = ProxyRoute::Kind;
    QTest::newRow("I2P before all") << Present{true, true, true, true} << K::I2p << "127.0.0.1"
                                    << "47001" << "I2P" << false << true;
    QTest::newRow("I2P alone") << Present{true} << K::I2p << "127.0.0.1" << "47001" << "I2P"
                               << true << true;
    // The label is "Tor" although the proxy is the hosted one, because label() is given the row's
    // Tor flag, which is set here.
    QTest::newRow("hosted before automation, no window")
        << Present{false, true, true, true} << K::HostedWorkspace << "hosted.test" << "3128"
        << "Tor" << false << true;
    QTest::newRow("automation before Tor, no window")
        << Present{false, false, true, true} << K::Automation << "automation.test" << "1080"
        << "Tor" << false << true;
    QTest::newRow("Tor before configured") << Present{false, false, false, true} << K::Tor
                                           << "127.0.0.1" << "905" << "Tor" << true << true;
    QTest::newRow("Tor at the port of the settings")
        << Present{false, false, false, true, true, 9150} << K::Tor << "127.0.0.1" << "9150"
        << "Tor" << true << true;
    QTest::newRow("configured HTTP") << Present{} << K::Configured << "configured.test"
                                     << "8080" << "HTTP" << true << true;
    // The route is still Configured with its label, but being disabled it counts as not proxied,
    // needs no window and leaves the marker proxy with port 1 in place.
    QTest::newRow("configured but disabled")
        << Present{false, false, false, false, false} << K::Configured << "untouched.test" << "1"
        << "HTTP" << false << false;
}

void TestProxyRoute::firstApplicableRouteWins()
{
    QFETCH(Present, present);
    QFETCH(ProxyRoute::Kind, kind);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, label);
    QFETCH(bool, window);
    QFETCH(bool, proxied);
    const ProxyRoute::Sources sources = sourcesFor(present);
    // Asked of the sources alone, before a route is chosen or installed, and it must agree with
    // the outcome of the row.
    QCOMPARE(ProxyRoute::throughProxy(sources), proxied);

    const ProxyRoute route = ProxyRoute::choose(sources);
    route.install();

    QCOMPARE(route.kind(), kind);
    const QNetworkProxy application = QNetworkProxy::applicationProxy();
    QCOMPARE(application.hostName(), host);
    QCOMPARE(QString::number(application.port()), port);
    QCOMPARE(route.label(present.tor), label);
    QCOMPARE(route.needsStartupWindow(sources, true), window);
    // With false as the second argument no row may ask for a window, whatever its sources are.
    QVERIFY(!route.needsStartupWindow(sources, false));
    // Host and port do not reveal the protocol, so the type is checked separately: SOCKS5 for Tor,
    // HTTP for the I2P gate.
    if (kind == ProxyRoute::Kind::Tor)
        QCOMPARE(application.type(), QNetworkProxy::Socks5Proxy);
    if (kind == ProxyRoute::Kind::I2p)
        QCOMPARE(application.type(), QNetworkProxy::HttpProxy);
}

void TestProxyRoute::unreadableAutomationFileGivesEmptyProxy()
{
    // The configured proxy is enabled in these sources too, so falling back to it would show as
    // configured.test. Automation has to stay the chosen route, with a proxy that is not enabled
    // and is not installed.
    ProxyRoute::Sources sources = sourcesFor(Present{false, false, true});
    sources.automationFile = m_temp.filePath(QStringLiteral("missing.json"));

    const ProxyRoute route = ProxyRoute::choose(sources);
    route.install();

    QCOMPARE(route.kind(), ProxyRoute::Kind::Automation);
    QVERIFY(!route.proxy()->enabled());
    QVERIFY(!ProxyRoute::throughProxy(sources));
    QCOMPARE(QNetworkProxy::applicationProxy(), m_untouched);
}

QTEST_GUILESS_MAIN(TestProxyRoute)
#include "tst_proxyroute.moc"

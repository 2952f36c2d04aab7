#include "controller/profiles/useragentpolicybuilder.h"

#include <QTest>

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using AgentMap = QMap<QString, QString>;
using HostSet = QSet<QString>;

namespace {

const QString Token = QStringLiteral("QtWebEngine/6.4.2 ");
const QString EngineAgent = QStringLiteral(
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36");
const QString TrimmedAgent = QStringLiteral(
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/102.0.5005.177 Safari/537.36");

} // namespace

// The policy a profile gets for each kind of configured agent and domain list.
class TestUserAgentPolicyBuilder : public QObject
{
    Q_OBJECT

private slots:
    void policies_data();
    void policies();
    void tokenIsTheRunningEngines();
};

void TestUserAgentPolicyBuilder::policies_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("engineAgent");
    QTest::addColumn<QStringList>("fullAgentDomains");
    QTest::addColumn<AgentMap>("webApps");
    QTest::addColumn<QString>("userAgent");
    QTest::addColumn<QString>("source");
    QTest::addColumn<AgentMap>("hostAgents");
    QTest::addColumn<HostSet>("webAppHosts");

    const QString user = QStringLiteral("Operator/1.0");
    const AgentMap apps{{QStringLiteral("web.whatsapp.com"), QStringLiteral("WebApp/2.0")}};
    QTest::newRow("configured agent, no full-agent hosts")
        << user << EngineAgent << QStringList{QStringLiteral("full.example")} << apps << user
        << QStringLiteral("user") << AgentMap{{"web.whatsapp.com", "WebApp/2.0"}}
        << HostSet{"web.whatsapp.com"};
    QTest::newRow("empty agent: trimmed, full-agent hosts untrimmed")
        << QString() << EngineAgent
        << QStringList{QStringLiteral("Full.Example"), QStringLiteral("bücher.example")}
        << AgentMap() << TrimmedAgent << QStringLiteral("trimmed QtWebEngine")
        << AgentMap{{"full.example", EngineAgent}, {"xn--bcher-kva.example", EngineAgent}}
        << HostSet();
    QTest::newRow("web application overrides a full-agent host")
        << QString() << EngineAgent << QStringList{QStringLiteral("web.whatsapp.com")} << apps
        << TrimmedAgent << QStringLiteral("trimmed QtWebEngine")
        << AgentMap{{"web.whatsapp.com", "WebApp/2.0"}} << HostSet{"web.whatsapp.com"};
    QTest::newRow("web application without agent is left out")
        << user << EngineAgent << QStringList()
        << AgentMap{{QStringLiteral("app.example"), QString()}} << user << QStringLiteral("user")
        << AgentMap() << HostSet();
    QTest::newRow("every occurrence of the token goes")
        << QString() << QStringLiteral("A QtWebEngine/6.4.2 B QtWebEngine/6.4.2 C")
        << QStringList() << AgentMap() << QStringLiteral("A B C")
        << QStringLiteral("trimmed QtWebEngine") << AgentMap() << HostSet();
    // Only the running engine's token reveals this engine; another version's
    // text and a token without its blank are not it.
    QTest::newRow("other versions and a bare token stay")
        << QString() << QStringLiteral("A QtWebEngine/6.11.0 B QtWebEngine/6.4.2")
        << QStringList() << AgentMap() << QStringLiteral("A QtWebEngine/6.11.0 B QtWebEngine/6.4.2")
        << QStringLiteral("trimmed QtWebEngine") << AgentMap() << HostSet();
}

void TestUserAgentPolicyBuilder::policies()
{
    QFETCH(QString, configured);
    QFETCH(QString, engineAgent);
    QFETCH(QStringList, fullAgentDomains);
    QFETCH(AgentMap, webApps);
    QFETCH(QString, userAgent);
    QFETCH(QString, source);
    QFETCH(AgentMap, hostAgents);
    QFETCH(HostSet, webAppHosts);

    const UserAgentPolicyBuilder builder(engineAgent, fullAgentDomains, webApps, Token);
    const UserAgentPolicy policy = builder.build(configured);
    QCOMPARE(policy.userAgent, userAgent);
    QCOMPARE(policy.source, source);
    QCOMPARE(policy.hostUserAgents, hostAgents);
    QCOMPARE(policy.webAppHosts, webAppHosts);
}

void TestUserAgentPolicyBuilder::tokenIsTheRunningEngines()
{
    const QString token = UserAgentPolicyBuilder::runningEngineToken();
    QCOMPARE(token, QStringLiteral("QtWebEngine/%1 ").arg(QLatin1String(qWebEngineVersion())));
}

QTEST_GUILESS_MAIN(TestUserAgentPolicyBuilder)
#include "tst_useragentpolicybuilder.moc"

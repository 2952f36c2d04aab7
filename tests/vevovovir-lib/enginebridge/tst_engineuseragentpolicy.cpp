#include "enginebridge/engineuseragentpolicy.h"
#include "enginebridge/useragentrequestinterceptor.h"

#include "localhttpserver.h"
#include "signalwait.h"

#include <QGuiApplication>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QtWebEngineQuick>

namespace {
const QString ProfileAgent = QStringLiteral("ProfileAgent/1.0 (evidence)");
const QString HostAgent = QStringLiteral("HostAgent/2.0 (web app)");
// *.localhost names reach 127.0.0.1 inside the engine without any lookup.
const QString AgentHost = QStringLiteral("agent-host.localhost");

// Remembers the URLs it was handed, so the test sees the chain went on.
class RecordingInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        urls << info.requestUrl();
    }
    QList<QUrl> urls;
};

QString runScript(QWebEnginePage &page, const QString &script)
{
    const auto result = std::make_shared<QString>();
    const bool answered = SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            page.runJavaScript(script, [result, done](const QVariant &value) {
                *result = value.toString();
                done();
            });
        },
        10000);
    if (!answered)
        return QStringLiteral("<no answer>");
    return *result;
}
} // namespace

class TestEngineUserAgentPolicy : public QObject
{
    Q_OBJECT

private slots:
    void hostKeysAreAsciiAndLowerCase_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("key");
        QTest::newRow("upper case") << "Example.COM" << "example.com";
        QTest::newRow("unicode") << QString::fromUtf8("b\xC3\xBC" "cher.de") << "xn--bcher-kva.de";
        QTest::newRow("unicode upper case") << QString::fromUtf8("B\xC3\x9C" "CHER.de")
                                            << "xn--bcher-kva.de";
        QTest::newRow("punycode kept") << "XN--BCHER-KVA.de" << "xn--bcher-kva.de";
        QTest::newRow("blanks") << " host.example " << "host.example";
        QTest::newRow("address") << "127.0.0.1" << "127.0.0.1";
    }

    void hostKeysAreAsciiAndLowerCase()
    {
        QFETCH(QString, host);
        QFETCH(QString, key);
        QCOMPARE(EngineUserAgentPolicy::hostKey(host), key);
    }

    // A host agent applies to its exact host, however the URL spells it.
    void headerFollowsTheHostOfTheUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("header");
        QTest::newRow("unicode host") << QString::fromUtf8("https://b\xC3\xBC" "cher.de/x")
                                      << HostAgent;
        QTest::newRow("punycode host") << "https://xn--bcher-kva.de/x" << HostAgent;
        QTest::newRow("upper case host") << "http://WEB.Example.org:8080/" << "Mail/3";
        QTest::newRow("sub-domain") << "https://www.web.example.org/" << "";
        QTest::newRow("other host") << "https://example.net/" << "";
        QTest::newRow("no host") << "data:text/plain,x" << "";
    }

    void headerFollowsTheHostOfTheUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, header);
        const EngineUserAgentPolicy policy(ProfileAgent,
                                     {{QString::fromUtf8("B\xC3\xBC" "cher.de"), HostAgent},
                                      {QStringLiteral("web.example.org"), QStringLiteral("Mail/3")},
                                      {QStringLiteral("empty.example"), QString()}});
        QCOMPARE(QString::fromUtf8(policy.headerFor(QUrl(url))), header);
        QCOMPARE(policy.scriptAgentDiffers(QUrl(url)), !header.isEmpty());
        QVERIFY(!policy.hostUserAgents().contains(QStringLiteral("empty.example")));
    }

    void hostAgentEqualToProfileAgentIsNoFidelityLoss()
    {
        const EngineUserAgentPolicy policy(ProfileAgent, {{AgentHost, ProfileAgent}});
        QVERIFY(!policy.scriptAgentDiffers(QUrl(QStringLiteral("http://agent-host.localhost/"))));
    }

    void quickProfileKeepsPolicyAndAgent()
    {
        QQuickWebEngineProfile profile;
        EngineUserAgentPolicy::setHttpUserAgentPolicy(&profile, ProfileAgent,
                                                      {{AgentHost, HostAgent}});
        QCOMPARE(profile.httpUserAgent(), ProfileAgent);
        const EngineUserAgentPolicy policy = EngineUserAgentPolicy::forProfile(&profile);
        QCOMPARE(policy.userAgent(), ProfileAgent);
        QCOMPARE(policy.hostUserAgents().value(AgentHost), HostAgent);
        QVERIFY(EngineUserAgentPolicy::forProfile(nullptr).hostUserAgents().isEmpty());
    }

    // The server sees the host agent for that host only, while the page's
    // scripts there still see the profile agent. A redirect keeps the agent of
    // the chain's first request: the engine drops header changes made on a hop.
    void engineSendsHostAgentOnlyToItsHost()
    {
        LocalHttpServer server;
        QVERIFY(server.listen());
        const QString hostUrl = QStringLiteral("http://%1:%2").arg(AgentHost).arg(server.port());
        server.setResponse("/", 200,
                           QStringLiteral("<html><body><img src='%1/pixel'></body></html>")
                               .arg(hostUrl).toUtf8(),
                           {{"Content-Type", "text/html"}});
        server.setResponse("/pixel", 200, "GIF89a", {{"Content-Type", "image/gif"}});
        server.setRedirect("/hop", hostUrl + QStringLiteral("/landing"));
        server.setResponse("/landing", 200, "<html><title>landing</title></html>",
                           {{"Content-Type", "text/html"}});
        server.setRedirect("/hop2", server.url(QStringLiteral("/landing2")));
        server.setResponse("/landing2", 200, "<html><title>landing2</title></html>",
                           {{"Content-Type", "text/html"}});

        QWebEngineProfile profile;
        RecordingInterceptor consumer;
        UserAgentRequestInterceptor interceptor(&profile, &consumer);
        profile.setUrlRequestInterceptor(&interceptor);
        EngineUserAgentPolicy::setHttpUserAgentPolicy(&profile, ProfileAgent,
                                                      {{AgentHost, HostAgent}});
        QWebEnginePage page(&profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);

        page.load(QUrl(server.url()));
        QVERIFY(loaded.wait(20000));
        SignalWait::until(&server, &LocalHttpServer::requestReceived,
                          [&server] { return server.requests().size() >= 2; }, 10000);
        QVERIFY(server.requests().size() >= 2);
        page.load(QUrl(server.url(QStringLiteral("/hop"))));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(page.title(), QStringLiteral("landing"));
        QCOMPARE(runScript(page, QStringLiteral("navigator.userAgent")), ProfileAgent);
        page.load(QUrl(hostUrl + QStringLiteral("/hop2")));
        QVERIFY(loaded.wait(20000));

        QHash<QByteArray, QByteArray> agents;
        for (const LocalHttpServer::Request &request : server.requests())
            agents.insert(request.target, request.header("User-Agent"));
        QCOMPARE(agents.value("/"), ProfileAgent.toUtf8());
        QCOMPARE(agents.value("/pixel"), HostAgent.toUtf8());
        QCOMPARE(agents.value("/hop"), ProfileAgent.toUtf8());
        QCOMPARE(agents.value("/landing"), ProfileAgent.toUtf8());
        QCOMPARE(agents.value("/hop2"), HostAgent.toUtf8());
        QCOMPARE(agents.value("/landing2"), HostAgent.toUtf8());
        QVERIFY(consumer.urls.contains(QUrl(hostUrl + QStringLiteral("/pixel"))));
    }
};

int main(int argc, char *argv[])
{
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestEngineUserAgentPolicy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engineuseragentpolicy.moc"

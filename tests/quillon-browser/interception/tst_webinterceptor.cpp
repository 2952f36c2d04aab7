/*
 * Sends real page loads from several browser profiles to a local HTTP server and compares the
 * User-Agent header that arrives there. One interceptor is installed on all the profiles;
 * initTestCase gives the main and the split profile a policy with a special agent for one host,
 * and leaves the third without any. Profiles, server and interceptor are shared by the test
 * functions, so a policy changed in one stays changed for those that follow. Tests of the
 * interceptor's own bookkeeping use a separate local instance instead and leave the shared one
 * alone.
 */
#include "interception/weburlrequestinterceptor.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"

#include <QQuickWebEngineProfile>
#include <QTest>

// The browser's interceptor on real profiles: each profile's requests get the
// host agents of its own policy, told apart by the storage name the profile
// was installed with; other hosts and other profiles are left as the engine
// made them.
namespace {
// *.localhost names reach 127.0.0.1 inside the engine without any lookup.
const QString AgentHost = QStringLiteral("agent-host.localhost");
// Not listed in any policy, so a request to it shows the profile's own agent. Both hosts reach the
// same server, and only the name makes the difference.
const QString PlainHost = QStringLiteral("plain-host.localhost");

// Every agent text is different, so the received header tells at once which profile it came from
// and whether the host agent was applied.
const QString MainAgent = QStringLiteral("MainAgent/1.0 (profile)");
const QString MainHostAgent = QStringLiteral("MainHostAgent/1.0 (web app)");
const QString SplitAgent = QStringLiteral("SplitAgent/2.0 (profile)");
const QString SplitHostAgent = QStringLiteral("SplitHostAgent/2.0 (full agent)");
const QString OtherAgent = QStringLiteral("OtherAgent/3.0 (profile)");

// The host agent is stored under the host name in upper case, while the pages are requested in
// lower case. The host agent can therefore only arrive if letter case does not matter in the
// lookup.
UserAgentPolicy policy(const QString &agent, const QString &hostAgent, const QString &source)
{
    return {agent, {{AgentHost.toUpper(), hostAgent}}, source, {AgentHost}};
}

// Makes a profile that keeps its storage name but is off the record, so that it stores no browsing
// data on disk. The HTTP cache is off because a page answered from the cache would never reach the
// server, and there would be no header to read.
std::unique_ptr<QQuickWebEngineProfile> profile(const QString &storageName, const QString &agent)
{
    auto made = std::make_unique<QQuickWebEngineProfile>();
    made->setStorageName(storageName);
    made->setOffTheRecord(true);
    made->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    made->setHttpUserAgent(agent);
    return made;
}
} // namespace

class tst_WebInterceptor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void profileIndexFollowsStorageName_data();
    void profileIndexFollowsStorageName();
    void policiesAreKeptPerProfile();
    void hostAgentsFollowTheProfile_data();
    void hostAgentsFollowTheProfile();
    void changedPolicyReachesItsProfileOnly();
    void harAndSocialCaptureAreRefused();

private:
    // Loads the target from the host in a view of the profile and returns the
    // User-Agent the server received for it.
    QByteArray agentReceived(QQuickWebEngineProfile *profile, const QString &host,
                             const QByteArray &target);

    // Members are destroyed in reverse order of declaration, so the server outlives the profiles
    // that send requests to it.
    LocalHttpServer m_server;
    std::unique_ptr<QQuickWebEngineProfile> m_main;
    std::unique_ptr<QQuickWebEngineProfile> m_split;
    std::unique_ptr<QQuickWebEngineProfile> m_other;
    // Destroyed before the profiles: it uninstalls itself from them.
    std::unique_ptr<WebUrlRequestInterceptor> m_interceptor;
    // Counts the loads over all test functions and is never reset, which is what keeps the targets
    // in agentReceived apart.
    int m_loads = 0;
};

void tst_WebInterceptor::initTestCase()
{
    // The server has to listen first, as the addresses of the pages come from it.
    QVERIFY(m_server.listen());
    m_main = profile(QStringLiteral("norva"), MainAgent);
    m_split = profile(QStringLiteral("norva-split"), SplitAgent);
    m_other = profile(QStringLiteral("norva-other"), OtherAgent);
    m_interceptor = std::make_unique<WebUrlRequestInterceptor>(nullptr);
    QVERIFY(m_interceptor->installOn(m_main.get(), QStringLiteral("norva")));
    QVERIFY(m_interceptor->installOn(m_split.get(), QStringLiteral("norva-split")));
    // Installing on a profile with a foreign name must succeed too. The profile gets no policy,
    // which makes it the control case for requests that pass through the interceptor unchanged.
    QVERIFY(m_interceptor->installOn(m_other.get(), QStringLiteral("norva-other")));
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      policy(MainAgent, MainHostAgent, QStringLiteral("user")));
    m_interceptor->setUserAgentPolicy(
        WebUrlRequestInterceptor::SplitProfile,
        policy(SplitAgent, SplitHostAgent, QStringLiteral("trimmed QtWebEngine")));
}

void tst_WebInterceptor::cleanupTestCase()
{
    // The interceptor goes first because it still has to detach itself from living profiles. Doing
    // this here and not in the destructor also lets the profiles end while the application is
    // still running.
    m_interceptor.reset();
    m_other.reset();
    m_split.reset();
    m_main.reset();
}

void tst_WebInterceptor::profileIndexFollowsStorageName_data()
{
    QTest::addColumn<QString>("storageName");
    QTest::addColumn<int>("index");
    QTest::newRow("main") << "norva" << 0;
    QTest::newRow("split") << "norva-split" << 1;
    // Names are compared exactly: another letter case, a longer name with the same beginning and
    // the empty name all give -1.
    QTest::newRow("letter case") << "Norva" << -1;
    QTest::newRow("longer name") << "norva-split-2" << -1;
    QTest::newRow("default profile") << "" << -1;
}

void tst_WebInterceptor::profileIndexFollowsStorageName()
{
    QFETCH(QString, storageName);
    QFETCH(int, index);
    QCOMPARE(WebUrlRequestInterceptor::profileIndexFor(storageName), index);
}

void tst_WebInterceptor::policiesAreKeptPerProfile()
{
    WebUrlRequestInterceptor interceptor(nullptr);
    interceptor.setUserAgentPolicy(1, policy(SplitAgent, SplitHostAgent, QStringLiteral("user")));
    // Must come before the call that warns. The test also fails if the announced message never
    // appears, so this checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg,
                         "Ignoring the user-agent policy of unknown profile index 2");
    interceptor.setUserAgentPolicy(2, policy(OtherAgent, OtherAgent, QStringLiteral("user")));

    const UserAgentPolicy split = interceptor.userAgentPolicy(1);
    QCOMPARE(split.userAgent, SplitAgent);
    // The key comes back in the upper case it was given in, so the policy is returned as it was
    // set.
    QCOMPARE(split.hostUserAgents.value(AgentHost.toUpper()), SplitHostAgent);
    QCOMPARE(split.source, QStringLiteral("user"));
    QCOMPARE(split.webAppHosts, QSet<QString>{AgentHost});
    // Index 0 never got a policy, index 2 was refused and -1 is out of range. All three must read
    // as an empty policy.
    QVERIFY(interceptor.userAgentPolicy(0).userAgent.isEmpty());
    QVERIFY(interceptor.userAgentPolicy(2).userAgent.isEmpty());
    QVERIFY(interceptor.userAgentPolicy(-1).hostUserAgents.isEmpty());
}

void tst_WebInterceptor::hostAgentsFollowTheProfile_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("agent");
    QTest::newRow("main, its host") << "main" << AgentHost << MainHostAgent;
    QTest::newRow("main, other host") << "main" << PlainHost << MainAgent;
    QTest::newRow("split, its host") << "split" << AgentHost << SplitHostAgent;
    QTest::newRow("split, other host") << "split" << PlainHost << SplitAgent;
    // A profile the browser does not own keeps the engine's agent everywhere.
    QTest::newRow("other profile, the host") << "other" << AgentHost << OtherAgent;
}

void tst_WebInterceptor::hostAgentsFollowTheProfile()
{
    QFETCH(QString, side);
    QFETCH(QString, host);
    QFETCH(QString, agent);
    // Any side other than "main" or "split" selects the third profile.
    QQuickWebEngineProfile *profile = side == QLatin1String("main")    ? m_main.get()
                                      : side == QLatin1String("split") ? m_split.get()
                                                                        : m_other.get();
    QCOMPARE(QString::fromUtf8(agentReceived(profile, host, "/page")), agent);
}

// Replaces the policy of a profile that is already in use and expects the very next request to
// follow it. The shared main profile is left without host agents at the end, so this has to run
// after hostAgentsFollowTheProfile; Qt Test runs the slots in the order of their declaration.
void tst_WebInterceptor::changedPolicyReachesItsProfileOnly()
{
    const QString changed = QStringLiteral("ChangedHostAgent/4.0");
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      policy(MainAgent, changed, QStringLiteral("user")));
    QCOMPARE(QString::fromUtf8(agentReceived(m_main.get(), AgentHost, "/changed")), changed);
    // The split profile is asked for the same host and target, so a change that leaked from the
    // main policy would show here.
    QCOMPARE(QString::fromUtf8(agentReceived(m_split.get(), AgentHost, "/changed")),
             SplitHostAgent);

    // Without host agents the main profile sends its own agent there again.
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      {MainAgent, {}, QStringLiteral("user"), {}});
    QCOMPARE(QString::fromUtf8(agentReceived(m_main.get(), AgentHost, "/cleared")), MainAgent);
}

void tst_WebInterceptor::harAndSocialCaptureAreRefused()
{
    WebUrlRequestInterceptor interceptor(nullptr);
    QTest::ignoreMessage(QtWarningMsg, "Application HAR recording is not available in this build");
    // Starting must return false and not just warn, so that the caller knows no recording is
    // running.
    QVERIFY(!interceptor.startHarRecording(QDir::temp().filePath(QStringLiteral("a.har")),
                                           QStringLiteral("1.0"), QStringLiteral("A-1")));
    // Finalising without a recording still returns a result: not ok, no path and no entries.
    const HarRecorder::Result result = interceptor.finalizeHarCapture();
    QVERIFY(!result.ok);
    QVERIFY(result.path.isEmpty());
    QCOMPARE(result.statistics.entriesWritten, quint64(0));
    // The returned reader must be callable, since it is invoked right away; it answers with
    // nothing instead of being null.
    QVERIFY(interceptor.createSocialMetadataReader()(QUrl(QStringLiteral("https://x.example/")))
                .isEmpty());
    // Stopping has to be possible although nothing was ever started.
    interceptor.stopHarCapture();
}

// Failures come back as texts in angle brackets, because the QVERIFY and QCOMPARE macros return
// without a value and cannot be used in a function that returns one. No agent looks like these
// texts, so the caller's comparison fails and prints the reason.
QByteArray tst_WebInterceptor::agentReceived(QQuickWebEngineProfile *profile, const QString &host,
                                             const QByteArray &target)
{
    // Each load has a target of its own, so earlier requests never answer for it.
    const QByteArray unique = target + "-" + QByteArray::number(++m_loads);
    // The response has to be registered before the view loads, or the server would not know the
    // new target.
    m_server.setResponse(unique, 200, "<html><head><title>page</title></head></html>",
                         {{"Content-Type", "text/html"}});
    EngineTestSupport::View view(profile);
    const QUrl url(m_server.url(QString::fromLatin1(unique), host));
    if (!view.load(url))
        return "<load failed>";
    // The server's list also holds earlier loads and whatever else the engine asked for, so only
    // the request for this very target counts.
    for (const LocalHttpServer::Request &request : m_server.requests()) {
        if (request.target == unique)
            return request.header("User-Agent");
    }
    return "<not requested>";
}

ENGINE_TEST_MAIN(tst_WebInterceptor)
#include "tst_webinterceptor.moc"

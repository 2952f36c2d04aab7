/*
 * Tests WebUrlRequestInterceptor along two routes. On the first, real engine profiles load pages
 * from a local HTTP server, and the tests compare the headers the server received, the custody
 * rows and the stored exchanges. On the second, directInterceptor, hop and respond call the
 * interceptor as the bridge would, without any page. Both routes share one session with its
 * configuration and database, opened in initTestCase. The database is written some time after an
 * exchange ends, so tests poll it or wait for a sentinel exchange. Policies set on the shared
 * interceptor stay in force for the tests that follow.
 */
#include "traffic/interception/weburlrequestinterceptor.h"

#include "controller/quillon.h"
#include "process/startup/configuration.h"

#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"
#include "enginebridge/extendedrequestinfo.h"

#include "custodyrows.h"
#include "enginetestsupport.h"
#include "harevents.h"
#include "localhttpserver.h"
#include "quillonfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickWebEngineProfile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

// The browser's interceptor on real profiles of a real session: each request
// gets its profile's agent (the host agent on a listed host) and the configured
// content language once the controller is bound; changes of agent become
// chain-of-custody rows; exchanges reach the acquisition database; and what
// the bridge reports out of order or out of range is kept out of the records.
namespace {
// *.localhost names reach 127.0.0.1 inside the engine without any lookup.
const QString AgentHost = QStringLiteral("agent-host.localhost");
// Listed in no policy, so requests to it carry the agent of the profile.
const QString PlainHost = QStringLiteral("plain-host.localhost");

// All the agents differ, so the header the server receives tells which profile and which rule
// produced it.
const QString MainAgent = QStringLiteral("MainAgent/1.0 (profile)");
const QString MainHostAgent = QStringLiteral("MainHostAgent/1.0 (web app)");
const QString SplitAgent = QStringLiteral("SplitAgent/2.0 (profile)");
const QString SplitHostAgent = QStringLiteral("SplitHostAgent/2.0 (full agent)");
// Set on the engine profile itself: the server sees it when the interceptor leaves a request
// alone.
const QString EngineAgent = QStringLiteral("EngineAgent/3.0 (engine)");
const QByteArray ContentLanguage = "de-CH";

// Builds a policy whose single special host is both a key of the host agents and a member of the
// web app hosts.
UserAgentPolicy policy(const QString &agent, const QString &hostAgent, const QString &source)
{
    return {agent, {{AgentHost, hostAgent}}, source, {AgentHost}};
}

std::unique_ptr<QQuickWebEngineProfile> profile(const QString &storageName)
{
    auto made = std::make_unique<QQuickWebEngineProfile>();
    made->setStorageName(storageName);
    made->setOffTheRecord(true);
    // Without a cache each load has to reach the server, which is where the tests read the
    // headers.
    made->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    made->setHttpUserAgent(EngineAgent);
    return made;
}

// Describes one hop of a request as the bridge would report it. The capture id and the redirect
// index together form the key under which a response finds its request; the request id is taken
// from the capture id so that respond can repeat it.
ExtendedRequestInfo::Data hop(quint64 captureId, quint64 redirectIndex, const QString &url)
{
    ExtendedRequestInfo::Data data;
    data.requestUrl = QUrl(url);
    data.requestMethod = "GET";
    data.headersRaw = "GET / HTTP/1.1\r\nHost: direct.example\r\n\r\n";
    data.profileStorageName = QStringLiteral("norva");
    data.redirectIndex = redirectIndex;
    data.captureId = captureId;
    data.requestId = qint64(captureId);
    data.startTimeMs = 1700000000000;
    return data;
}

// Reports a 200 response for the key. The call is expected to be accepted even when no request
// waits under that key, as several tests rely on. A failed QVERIFY here marks the test as failed
// but returns only from this helper, so the caller runs on.
void respond(WebUrlRequestInterceptor &interceptor, quint64 captureId, quint64 redirectIndex)
{
    QVERIFY(interceptor.responseMetadataReceived(
        captureId, redirectIndex, qint64(captureId), QStringLiteral("text/plain"),
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", QStringLiteral("127.0.0.1:80"),
        1000, 2000, false));
}

// 2^63, the first index that no longer fits a qint64.
const quint64 UnfitRedirectIndex = quint64(std::numeric_limits<qint64>::max()) + 1;

// Notes each response the bridge reports: a test then knows the bridge has seen it.
class ResponseNotingInterceptor : public WebUrlRequestInterceptor
{
public:
    using WebUrlRequestInterceptor::WebUrlRequestInterceptor;

    QList<QUrl> responses;

    void responseRecorded(const TrackedResponse &response) override
    {
        // Noted first and then handed to the base class, so the exchange is still recorded as
        // usual.
        responses.append(response.url);
        WebUrlRequestInterceptor::responseRecorded(response);
    }
};
} // namespace

// Qt Test runs the slots in the order of their declaration. The profiles, the session and the
// shared interceptor live from initTestCase to cleanupTestCase, so a test that depends on an agent
// sets its policy first or builds an interceptor of its own.
class tst_WebInterceptor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void profileIndexFollowsStorageName_data();
    void profileIndexFollowsStorageName();
    void policiesAreKeptPerProfile();
    void headersFollowProfileAndHost_data();
    void headersFollowProfileAndHost();
    void changedPolicyReachesItsProfileOnly();
    void eachChangeOfAgentIsOneCustodyRow();
    void unboundInterceptorLeavesRequestsAlone();
    void deepCollectionStoresExchanges();
    void pendingExchangesFollowTheirKeys();
    void hopsOutsideTheRecordsAreIgnored_data();
    void hopsOutsideTheRecordsAreIgnored();
    void harRecordingStartsOnce();
    void stopHarCaptureRepeats();
    void bodyOnItsWayAtTheEndIsIncomplete();

private:
    // Loads a page from the host in a view of the profile and returns the
    // request the server received for it.
    LocalHttpServer::Request load(QQuickWebEngineProfile *profile, const QString &host,
                                  const QByteArray &target);
    QString agentReceived(QQuickWebEngineProfile *profile, const QString &host,
                          const QByteArray &target);
    // A bound interceptor of its own over the session's database, recording a HAR.
    std::unique_ptr<WebUrlRequestInterceptor> directInterceptor(bool bound = true);
    // The stored exchanges whose URL starts with the prefix, sorted.
    QStringList storedUrls(const QString &prefix) const;
    // Waits until the sentinel exchange is stored: every exchange handed to the
    // database before it is stored by then too.
    void waitForSentinel(WebUrlRequestInterceptor &interceptor, const QString &prefix);
    QString harPath(const QString &name) const;

    LocalHttpServer m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<QuillonFixture> m_fixture;
    // Comes from the fixture's open() and is not deleted here; it is not to be used once the
    // fixture is gone.
    Quillon *m_controller = nullptr;
    std::unique_ptr<QQuickWebEngineProfile> m_main;
    std::unique_ptr<QQuickWebEngineProfile> m_split;
    std::unique_ptr<QQuickWebEngineProfile> m_other;
    // Destroyed before the profiles: it uninstalls itself from them.
    std::unique_ptr<WebUrlRequestInterceptor> m_interceptor;
    // Numbers both the page targets and the HAR files of directInterceptor, so neither repeats
    // within a run.
    int m_loads = 0;
    // Raised before each use, so the first id is 1001. Direct exchanges all go to the one session
    // database, and separate ids keep their keys apart.
    quint64 m_nextCaptureId = 1000;
};

void tst_WebInterceptor::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_dir.isValid());
    QVERIFY(EngineTestSupport::waitForBridge());
    m_fixture = std::make_unique<QuillonFixture>();
    QVERIFY(m_fixture->isValid());
    Configuration *configuration = m_fixture->configuration().data();
    // Both settings are made before the session opens and before an interceptor is given the
    // configuration.
    configuration->contentLanguage = QString::fromLatin1(ContentLanguage);
    configuration->deepCollection = true;
    // The session's event list exists once its QML is open.
    m_controller = m_fixture->open();
    m_main = profile(QStringLiteral("norva"));
    m_split = profile(QStringLiteral("norva-split"));
    m_other = profile(QStringLiteral("norva-other"));
    m_interceptor = std::make_unique<WebUrlRequestInterceptor>(configuration);
    // Until a controller is set the interceptor leaves requests as they are, which
    // unboundInterceptorLeavesRequestsAlone checks.
    m_interceptor->setController(m_controller);
    m_interceptor->setAcquisitionDatabase(m_controller->acquisitionDatabase());
    QVERIFY(m_interceptor->installOn(m_main.get(), QStringLiteral("norva")));
    QVERIFY(m_interceptor->installOn(m_split.get(), QStringLiteral("norva-split")));
    // This profile gets no policy of its own: its name maps to index 0, so it follows the main
    // one.
    QVERIFY(m_interceptor->installOn(m_other.get(), QStringLiteral("norva-other")));
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      policy(MainAgent, MainHostAgent, QStringLiteral("user")));
    m_interceptor->setUserAgentPolicy(
        WebUrlRequestInterceptor::SplitProfile,
        policy(SplitAgent, SplitHostAgent, QStringLiteral("trimmed QtWebEngine")));
}

void tst_WebInterceptor::cleanupTestCase()
{
    // The interceptor goes first, while the profiles it is installed on and the session's
    // controller and database still exist; the fixture that owns the session goes last.
    m_interceptor.reset();
    m_other.reset();
    m_split.reset();
    m_main.reset();
    m_fixture.reset();
}

void tst_WebInterceptor::profileIndexFollowsStorageName_data()
{
    QTest::addColumn<QString>("storageName");
    QTest::addColumn<int>("index");
    QTest::newRow("main") << "norva" << 0;
    QTest::newRow("split") << "norva-split" << 1;
    // The split profile is recognised by how its name begins, with case observed: "norva-split-2"
    // still counts as split, "norva-Split" does not.
    QTest::newRow("longer name") << "norva-split-2" << 1;
    QTest::newRow("letter case") << "norva-Split" << 0;
    QTest::newRow("other name") << "norva-other" << 0;
    QTest::newRow("default profile") << "" << 0;
}

void tst_WebInterceptor::profileIndexFollowsStorageName()
{
    QFETCH(QString, storageName);
    QFETCH(int, index);
    QCOMPARE(WebUrlRequestInterceptor::profileIndexFor(storageName), index);
}

void tst_WebInterceptor::policiesAreKeptPerProfile()
{
    // Keeping and returning policies needs no configuration.
    WebUrlRequestInterceptor interceptor(nullptr);
    interceptor.setUserAgentPolicy(1, policy(SplitAgent, SplitHostAgent, QStringLiteral("user")));
    // The expected message must be announced before the call that logs it; the test also fails if
    // the warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         "Ignoring the user-agent policy of unknown profile index 2");
    interceptor.setUserAgentPolicy(2, policy(MainAgent, MainAgent, QStringLiteral("user")));

    const UserAgentPolicy split = interceptor.userAgentPolicy(1);
    QCOMPARE(split.userAgent, SplitAgent);
    QCOMPARE(split.hostUserAgents.value(AgentHost), SplitHostAgent);
    QCOMPARE(split.source, QStringLiteral("user"));
    QCOMPARE(split.webAppHosts, QSet<QString>{AgentHost});
    // An index that was never set, or that does not exist, answers with an empty policy rather
    // than that of another profile.
    QVERIFY(interceptor.userAgentPolicy(0).userAgent.isNull());
    QVERIFY(interceptor.userAgentPolicy(2).userAgent.isEmpty());
    QVERIFY(interceptor.userAgentPolicy(-1).hostUserAgents.isEmpty());
}

void tst_WebInterceptor::headersFollowProfileAndHost_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("agent");
    QTest::newRow("main, its host") << "main" << AgentHost << MainHostAgent;
    QTest::newRow("main, other host") << "main" << PlainHost << MainAgent;
    QTest::newRow("split, its host") << "split" << AgentHost << SplitHostAgent;
    QTest::newRow("split, other host") << "split" << PlainHost << SplitAgent;
    // Every profile that is not the split one is the main one.
    QTest::newRow("other profile, the host") << "other" << AgentHost << MainHostAgent;
}

void tst_WebInterceptor::headersFollowProfileAndHost()
{
    QFETCH(QString, side);
    QFETCH(QString, host);
    QFETCH(QString, agent);
    // Data rows are built without the profiles at hand, so they name a side and it is resolved
    // here.
    QQuickWebEngineProfile *profile = side == QLatin1String("main")    ? m_main.get()
                                      : side == QLatin1String("split") ? m_split.get()
                                                                        : m_other.get();
    const LocalHttpServer::Request request = load(profile, host, "/page");
    QCOMPARE(QString::fromUtf8(request.header("User-Agent")), agent);
    QCOMPARE(request.header("Accept-Language"), ContentLanguage);
    // The configured language goes out under both header names, though Content-Language is unusual
    // on a request.
    QCOMPARE(request.header("Content-Language"), ContentLanguage);
}

void tst_WebInterceptor::changedPolicyReachesItsProfileOnly()
{
    const QString changed = QStringLiteral("ChangedHostAgent/4.0");
    // The interceptor is not installed again: a new policy applies from the next request on.
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      policy(MainAgent, changed, QStringLiteral("user")));
    QCOMPARE(agentReceived(m_main.get(), AgentHost, "/changed"), changed);
    // The split profile keeps its host agent, which shows that the two policies are stored apart.
    QCOMPARE(agentReceived(m_split.get(), AgentHost, "/changed"), SplitHostAgent);

    // Without host agents the main profile sends its own agent there again.
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      {MainAgent, {}, QStringLiteral("user"), {}});
    QCOMPARE(agentReceived(m_main.get(), AgentHost, "/cleared"), MainAgent);
}

void tst_WebInterceptor::eachChangeOfAgentIsOneCustodyRow()
{
    const QString mainAgent = QStringLiteral("NoticeAgent/1.0");
    const QString hostAgent = QStringLiteral("NoticeHostAgent/1.0");
    const QString splitAgent = QStringLiteral("NoticeSplitAgent/1.0");
    // Favicons of earlier pages come late: they are no part of this sequence.
    EngineTestSupport::runEventLoop(500);
    // These agents appear in no earlier test, so the first load of each profile below is certain
    // to be a change.
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                      policy(mainAgent, hostAgent, QStringLiteral("user")));
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::SplitProfile,
                                      {splitAgent, {}, QStringLiteral("user"), {}});
    // Rows written so far belong to earlier tests; only those after this position are compared.
    const int before = custodyRows(m_fixture->databasePath()).size();
    QStringList expected;
    const auto step = [&](QQuickWebEngineProfile *profile, const QString &host,
                          const QByteArray &target, const QString &notice) {
        // load raises m_loads before it builds the target, so the name is worked out beforehand
        // with m_loads + 1: at 7 both arrive at "/notice-8".
        const QByteArray unique = target + "-" + QByteArray::number(m_loads + 1);
        load(profile, host, target);
        if (!notice.isEmpty())
            expected << notice + QLatin1Char('|')
                            + m_server.url(QString::fromLatin1(unique), host);
    };
    // Six loads, four rows. A repeated agent adds none, while going to the listed host and coming
    // back adds one each. The split profile is followed separately and its row is marked as such.
    step(m_main.get(), PlainHost, "/notice", QStringLiteral("User agent changed"));
    step(m_main.get(), PlainHost, "/same", QString());
    step(m_main.get(), AgentHost, "/host", QStringLiteral("User agent changed"));
    step(m_main.get(), PlainHost, "/back", QStringLiteral("User agent changed"));
    step(m_split.get(), PlainHost, "/split", QStringLiteral("User agent changed (Split)"));
    step(m_split.get(), PlainHost, "/split-same", QString());
    // Gives rows that are still on their way time to be written, an unwanted extra one included.
    EngineTestSupport::runEventLoop(300);

    QStringList added;
    const QStringList rows = custodyRows(m_fixture->databasePath()).mid(before);
    for (const QString &row : rows) {
        // The agent text is not the first field, hence the bar in front; it matches the split
        // wording too. Icon requests are left out because the engine sends them on its own.
        if (row.contains(QLatin1String("|User agent changed"))
            && !row.endsWith(QLatin1String("/favicon.ico")))
            added << row.section(QLatin1Char('|'), 1);
    }
    // Joined into one text each, so a mismatch prints both sequences in full.
    QCOMPARE(added.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
    // The main profile's last load went to the plain host, so its own agent is remembered here and
    // not the host agent.
    QCOMPARE(m_fixture->configuration()->lastDefaultAgent(), mainAgent);
    QCOMPARE(m_fixture->configuration()->lastSplitAgent(), splitAgent);
}

void tst_WebInterceptor::unboundInterceptorLeavesRequestsAlone()
{
    auto unbound = profile(QStringLiteral("norva-unbound"));
    HarRecorder::Result result;
    {
        // Has a configuration, a policy, a HAR and a profile, but no controller. The inner block
        // destroys it while the profile it is installed on still exists; the result is kept
        // outside.
        WebUrlRequestInterceptor interceptor(m_fixture->configuration().data());
        interceptor.setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile,
                                       policy(MainAgent, MainHostAgent, QStringLiteral("user")));
        QVERIFY(interceptor.startHarRecording(harPath("unbound.har"), QStringLiteral("1.0"),
                                              QStringLiteral("A-1")));
        QVERIFY(interceptor.installOn(unbound.get(), QStringLiteral("norva-unbound")));
        const LocalHttpServer::Request request = load(unbound.get(), AgentHost, "/unbound");
        // The policy lists this host, yet the engine's own agent arrives.
        QCOMPARE(QString::fromUtf8(request.header("User-Agent")), EngineAgent);
        QVERIFY(request.header("Accept-Language") != ContentLanguage);
        QVERIFY(!request.hasHeader("Content-Language"));
        // Late reports from the engine get the chance to arrive before the HAR is closed; the
        // counts below must still be 0.
        EngineTestSupport::runEventLoop(300);
        result = interceptor.finalizeHarCapture();
    }
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.statistics.requestsRecorded, quint64(0));
    QCOMPARE(result.statistics.entriesWritten, quint64(0));
}

// Deep collection on: each exchange with a response is stored once with what
// the engine reported of it.
void tst_WebInterceptor::deepCollectionStoresExchanges()
{
    // Restricts the test to its own four exchanges: the icon request lies outside /deep/, and
    // other tests use other paths.
    const QString prefix = m_server.url(QStringLiteral("/deep/"), PlainHost);
    m_server.setResponse("/deep/image.png", 200, QByteArray(64, 'p'),
                         {{"Content-Type", "image/png"}});
    m_server.setRedirect("/deep/moved", m_server.url(QStringLiteral("/deep/target"), PlainHost));
    m_server.setResponse("/deep/target", 200, "<html><body>target</body></html>",
                         {{"Content-Type", "text/html"}});
    m_server.setResponse("/deep/page", 200,
                         "<html><body><img src=\"image.png\">"
                         "<iframe src=\"moved\"></iframe></body></html>",
                         {{"Content-Type", "text/html"}});
    EngineTestSupport::View view(m_main.get());
    QVERIFY(view.load(QUrl(prefix + QStringLiteral("page"))));
    // In alphabetical order, as storedUrls returns them. The redirect and its target are two
    // exchanges.
    const QStringList urls = {prefix + "image.png", prefix + "moved", prefix + "page",
                              prefix + "target"};
    // Exchanges are stored after the page has loaded, so the count is polled first and the exact
    // list compared afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(storedUrls(prefix).size(), urls.size(), 15000);
    QCOMPARE(storedUrls(prefix), urls);

    const QHash<QString, QString> mimeTypes = {{QStringLiteral("image.png"), "image/png"},
                                               {QStringLiteral("page"), "text/html"},
                                               {QStringLiteral("target"), "text/html"}};
    QList<QObject *> rows;
    // LoadRR fills the list with new objects that belong to the caller, hence the qDeleteAll at
    // the end.
    m_controller->acquisitionDatabase()->LoadRR(rows);
    for (QObject *row : std::as_const(rows)) {
        auto *exchange = qobject_cast<RequestResponse *>(row);
        if (!exchange->requestUrl().toString().startsWith(prefix))
            continue;
        const QString name = exchange->requestUrl().fileName();
        QVERIFY2(exchange->requestRawHeaders().startsWith(QLatin1String("GET /deep/") + name),
                 qPrintable(exchange->requestRawHeaders()));
        // The raw headers are those the interceptor has already changed: the configured language
        // is among them.
        QVERIFY(exchange->requestRawHeaders().contains(QLatin1String("de-CH")));
        // The redirect is stored without a claim about its type, so only the other three are
        // compared.
        if (name != QLatin1String("moved"))
            QCOMPARE(exchange->responseMimeType(), mimeTypes.value(name));
        QCOMPARE(exchange->statusCode(), name == QLatin1String("moved") ? QStringLiteral("302")
                                                                        : QStringLiteral("200"));
        QCOMPARE(exchange->remoteAddress().port(), int(m_server.port()));
        QVERIFY(!exchange->captureId().isEmpty());
        // The target is the second hop of the chain that began at "moved", so it has index 1; the
        // rest are first hops with index 0.
        QCOMPARE(exchange->redirectIndex(), name == QLatin1String("target") ? 1 : 0);
    }
    qDeleteAll(rows);
}

// Driven as the bridge reports: one exchange per pending key, the later
// request wins; a hop that ended without response leaves nothing waiting.
void tst_WebInterceptor::pendingExchangesFollowTheirKeys()
{
    const QString prefix = QStringLiteral("http://direct.example/pending/");
    auto interceptor = directInterceptor();
    const quint64 twice = ++m_nextCaptureId;
    // Two requests under one key with a single response: the second replaces the first, so only
    // "second" is stored.
    interceptor->requestRecorded(ExtendedRequestInfo(hop(twice, 0, prefix + "first")));
    interceptor->requestRecorded(ExtendedRequestInfo(hop(twice, 0, prefix + "second")));
    respond(*interceptor, twice, 0);

    const quint64 failed = ++m_nextCaptureId;
    const ExtendedRequestInfo failedHop(hop(failed, 0, prefix + "failed"));
    interceptor->requestRecorded(failedHop);
    // Ending the hop removes it from the waiting ones, so the response that follows finds no
    // request and stores nothing.
    interceptor->requestEndedWithoutResponse(failedHop, QStringLiteral("net::ERR_FAILED"));
    respond(*interceptor, failed, 0);

    waitForSentinel(*interceptor, prefix);
    // An exact list: "first" or "failed" would show up here, and so would anything stored twice.
    QCOMPARE(storedUrls(prefix), (QStringList{prefix + "second", prefix + "sentinel"}));

    // No request was recorded under this key: the HAR still hears of it.
    auto unknown = directInterceptor();
    respond(*unknown, ++m_nextCaptureId, 0);
    const HarRecorder::Result result = unknown->finalizeHarCapture();
    QVERIFY2(result.ok, qPrintable(result.error));
    // The response reached the recorder, which had no request to join it to and counted it as
    // ignored.
    QCOMPARE(result.statistics.eventsIgnored, quint64(1));
}

void tst_WebInterceptor::hopsOutsideTheRecordsAreIgnored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("recorded");
    // The counterpart of the other rows: the same calls with nothing wrong do leave a record.
    QTest::newRow("bound") << "bound" << "http://direct.example/outside/bound" << true;
    QTest::newRow("no controller") << "unbound" << "http://direct.example/outside/unbound"
                                   << false;
    QTest::newRow("redirect index beyond qint64")
        << "unfit" << "http://direct.example/outside/unfit" << false;
    QTest::newRow("refused by the I2P guard") << "i2p" << "http://127.0.0.1/outside/i2p" << false;
}

void tst_WebInterceptor::hopsOutsideTheRecordsAreIgnored()
{
    QFETCH(QString, kind);
    QFETCH(QString, url);
    QFETCH(bool, recorded);
    Configuration *configuration = m_fixture->configuration().data();
    // The configuration is shared by the whole session, so the flag is set for this hop alone and
    // cleared again before the sentinel, which has to be recorded.
    configuration->i2pEnabled = kind == QLatin1String("i2p");
    auto interceptor = directInterceptor(kind != QLatin1String("unbound"));
    const quint64 redirectIndex = kind == QLatin1String("unfit") ? UnfitRedirectIndex : 0;
    if (kind == QLatin1String("unfit"))
        QTest::ignoreMessage(QtWarningMsg,
                             "Ignoring request metadata with an unsupported redirect index");
    const quint64 captureId = ++m_nextCaptureId;
    interceptor->requestRecorded(ExtendedRequestInfo(hop(captureId, redirectIndex, url)));
    respond(*interceptor, captureId, redirectIndex);
    configuration->i2pEnabled = false;

    const HarRecorder::Result result = interceptor->finalizeHarCapture();
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.statistics.requestsRecorded, quint64(recorded ? 1 : 0));
    // A new bound interceptor, since the one under test has closed its HAR and may have no
    // controller.
    auto sentinel = directInterceptor();
    waitForSentinel(*sentinel, url);
    // The URL serves as the prefix, so the sentinel is always counted: 2 means the hop was stored
    // as well, 1 means the sentinel stands alone.
    QCOMPARE(storedUrls(url).size(), recorded ? 2 : 1);
}

void tst_WebInterceptor::harRecordingStartsOnce()
{
    WebUrlRequestInterceptor interceptor(m_fixture->configuration().data());
    // With nothing started the result is a failure with empty fields, and it is not reported as
    // already finalised.
    const HarRecorder::Result none = interceptor.finalizeHarCapture();
    QVERIFY(!none.ok);
    QVERIFY(!none.alreadyFinalized);
    QVERIFY(none.path.isEmpty());
    QVERIFY(none.error.isEmpty());
    QCOMPARE(none.bytesWritten, qint64(0));
    QCOMPARE(none.statistics.entriesWritten, quint64(0));

    // A path of white space is refused and does not count as a start: the next call still
    // succeeds.
    QVERIFY(!interceptor.startHarRecording(QStringLiteral(" \t "), QStringLiteral("1.0"),
                                           QStringLiteral("A-1")));
    QVERIFY(interceptor.startHarRecording(harPath("once.har"), QStringLiteral("1.0"),
                                          QStringLiteral("A-1")));
    // A second start is refused and leaves the first recording in place; its path never becomes a
    // file.
    QVERIFY(!interceptor.startHarRecording(harPath("twice.har"), QStringLiteral("1.0"),
                                           QStringLiteral("A-1")));
    const HarRecorder::Result result = interceptor.finalizeHarCapture();
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.path, harPath("once.har"));
    QVERIFY(QFile::exists(harPath("once.har")));
    QVERIFY(!QFile::exists(harPath("twice.har")));
}

// The HAR cannot be written (its folder would lie below a file): every stop
// says so; exchanges still pending are released by the first.
void tst_WebInterceptor::stopHarCaptureRepeats()
{
    // A plain file where the HAR would need a folder, so the path below it cannot be created.
    QFile blocker(harPath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WebUrlRequestInterceptor interceptor(m_fixture->configuration().data());
    interceptor.setController(m_controller);
    interceptor.setAcquisitionDatabase(m_controller->acquisitionDatabase());
    // Starting succeeds even so; the failure shows when the HAR is finalised.
    QVERIFY(interceptor.startHarRecording(harPath("blocker/stopped.har"), QStringLiteral("1.0"),
                                          QStringLiteral("A-1")));
    const QString url = QStringLiteral("http://direct.example/stopped/pending");
    const quint64 captureId = ++m_nextCaptureId;
    interceptor.requestRecorded(ExtendedRequestInfo(hop(captureId, 0, url)));
    const QRegularExpression warning(QStringLiteral("^Unable to finalize HAR capture: .+"));
    for (int stop = 0; stop < 3; ++stop) {
        // An announced message covers one warning, so it is announced anew for each of the three
        // stops.
        QTest::ignoreMessage(QtWarningMsg, warning);
        interceptor.stopHarCapture();
    }
    // The first stop released the waiting request, so this late response has nothing to complete
    // and no exchange is stored.
    respond(interceptor, captureId, 0);
    auto sentinel = directInterceptor();
    waitForSentinel(*sentinel, url);
    QCOMPARE(storedUrls(url), QStringList{url + "sentinel"});
    QVERIFY(!interceptor.finalizeHarCapture().ok);
}

// The HAR is finalised while the server still sends a body whose response the
// page has: the body is incomplete there, not "not-observed".
void tst_WebInterceptor::bodyOnItsWayAtTheEndIsIncomplete()
{
    // The body is split into 4096 / 1024 = 4 chunks with an hour between them, so the response
    // headers arrive while the body cannot be finished.
    LocalHttpServer::Response held;
    held.headers = {{"Content-Type", "application/octet-stream"}};
    held.body = QByteArray(4096, 'h');
    held.chunkBytes = 1024;
    held.chunkDelayMs = 3600000; // the rest comes long after the test
    m_server.setResponse("/end/held", held);
    m_server.setResponse("/end/warm", 200, "<html><body>warm</body></html>",
                         {{"Content-Type", "text/html"}});
    m_server.setResponse("/end/page", 200,
                         "<html><body><script>fetch('held')</script></body></html>",
                         {{"Content-Type", "text/html"}});
    // Declared before the interceptor and the view, so it is destroyed after both.
    const auto ending = profile(QStringLiteral("norva-end"));
    ResponseNotingInterceptor interceptor(m_fixture->configuration().data());
    interceptor.setController(m_controller);
    interceptor.setAcquisitionDatabase(m_controller->acquisitionDatabase());
    QVERIFY(interceptor.startHarRecording(harPath("end.har"), QStringLiteral("1.0"),
                                          QStringLiteral("A-1")));
    // The HAR is already recording when the interceptor is installed, so no request of this
    // profile comes before it.
    QVERIFY(interceptor.installOn(ending.get(), QStringLiteral("norva-end")));
    QVERIFY(EngineTestSupport::waitForBridge());
    EngineTestSupport::View view(ending.get());
    // The first navigation moves the page into a renderer of the site, which
    // the bridge may not observe; the checked load comes after it.
    QVERIFY(view.load(QUrl(m_server.url(QStringLiteral("/end/warm"), PlainHost))));
    QVERIFY(view.load(QUrl(m_server.url(QStringLiteral("/end/page"), PlainHost))));
    const QUrl url(m_server.url(QStringLiteral("/end/held"), PlainHost));
    // Finalising before the bridge has reported the response would test a different state, a
    // request without response.
    QTRY_VERIFY_WITH_TIMEOUT(interceptor.responses.contains(url), 30000);

    const HarRecorder::Result result = interceptor.finalizeHarCapture();
    QVERIFY2(result.ok, qPrintable(result.error));
    const QJsonArray entries = HarEvents::readDocument(result.path)
                                   .value(QLatin1String("log")).toObject()
                                   .value(QLatin1String("entries")).toArray();
    // Counts the matching entries; without it the test would pass if the HAR had no entry for this
    // URL.
    int found = 0;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // The HAR holds the URL as encoded text, so the QUrl is compared in its fully encoded
        // form.
        if (entry.value(QLatin1String("request")).toObject().value(QLatin1String("url"))
            != url.toString(QUrl::FullyEncoded))
            continue;
        ++found;
        const QJsonObject content = entry.value(QLatin1String("response")).toObject()
                                        .value(QLatin1String("content")).toObject();
        QCOMPARE(content.value(QLatin1String("_captureState")).toString(),
                 QStringLiteral("incomplete"));
        QCOMPARE(entry.value(QLatin1String("_sablonet")).toObject()
                     .value(QLatin1String("responseBodyCaptureState")).toString(),
                 QStringLiteral("incomplete"));
    }
    QCOMPARE(found, 1);
}

LocalHttpServer::Request tst_WebInterceptor::load(QQuickWebEngineProfile *profile,
                                                  const QString &host, const QByteArray &target)
{
    // Each load has a target of its own, so earlier requests never answer for it.
    const QByteArray unique = target + "-" + QByteArray::number(++m_loads);
    // The response must be in place before the view asks for it.
    m_server.setResponse(unique, 200, "<html><head><title>page</title></head></html>",
                         {{"Content-Type", "text/html"}});
    EngineTestSupport::View view(profile);
    if (!view.load(QUrl(m_server.url(QString::fromLatin1(unique), host))))
        return {};
    // Looks for the exact target, which skips icon requests and those of earlier loads. An empty
    // request is returned if the load failed or the server saw no such target, and the caller's
    // header comparison then fails.
    for (const LocalHttpServer::Request &request : m_server.requests()) {
        if (request.target == unique)
            return request;
    }
    return {};
}

QString tst_WebInterceptor::agentReceived(QQuickWebEngineProfile *profile, const QString &host,
                                          const QByteArray &target)
{
    return QString::fromUtf8(load(profile, host, target).header("User-Agent"));
}

std::unique_ptr<WebUrlRequestInterceptor> tst_WebInterceptor::directInterceptor(bool bound)
{
    // Not installed on any profile: it hears only what a test passes to it. The database is set
    // even without a controller, so an unbound one differs in that single point.
    auto interceptor =
        std::make_unique<WebUrlRequestInterceptor>(m_fixture->configuration().data());
    if (bound)
        interceptor->setController(m_controller);
    interceptor->setAcquisitionDatabase(m_controller->acquisitionDatabase());
    interceptor->startHarRecording(harPath(QStringLiteral("direct-%1.har").arg(++m_loads)),
                                   QStringLiteral("1.0"), QStringLiteral("A-1"));
    return interceptor;
}

QStringList tst_WebInterceptor::storedUrls(const QString &prefix) const
{
    QList<QObject *> rows;
    // Reads the whole table on each call, which is what lets the QTRY macros poll it.
    m_controller->acquisitionDatabase()->LoadRR(rows);
    QStringList urls;
    for (QObject *row : std::as_const(rows)) {
        const QString url = qobject_cast<RequestResponse *>(row)->requestUrl().toString();
        // Duplicates are kept, so a comparison with a list also shows an exchange stored twice.
        if (url.startsWith(prefix))
            urls << url;
    }
    qDeleteAll(rows);
    urls.sort();
    return urls;
}

// The interceptor must be bound and able to record, or the sentinel would never arrive. The
// sentinel's URL starts with the prefix, so it is part of what storedUrls returns for it
// afterwards. A time-out marks the test as failed but returns only from here.
void tst_WebInterceptor::waitForSentinel(WebUrlRequestInterceptor &interceptor,
                                         const QString &prefix)
{
    const QString sentinel = prefix + QStringLiteral("sentinel");
    const quint64 captureId = ++m_nextCaptureId;
    interceptor.requestRecorded(ExtendedRequestInfo(hop(captureId, 0, sentinel)));
    respond(interceptor, captureId, 0);
    QTRY_VERIFY_WITH_TIMEOUT(storedUrls(prefix).contains(sentinel), 10000);
}

QString tst_WebInterceptor::harPath(const QString &name) const
{
    // Lies in the temporary folder, which is removed together with m_dir.
    return m_dir.filePath(name);
}

ENGINE_TEST_MAIN(tst_WebInterceptor)
#include "tst_webinterceptor.moc"

/*
 * Runs the controller with real web views on pages of a local HTTP server and checks browser
 * profiles, user agents, navigation rows, TLS observations, download refusal and renderer crashes.
 * ProfileSession writes the configuration and domain settings, opens the controller and attaches
 * views; RendererScene adds a log capture, a loaded page and a spy on crash notices. Much of what
 * is checked is JSON in the log, which records() filters by event and stage and eventually() polls
 * for. The harness stands in for the evidence baselines and collects the TLS observations, so
 * tests that read or fill it reset it first. Views must be gone before the fixture closes its
 * session.
 */
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "sqlite3program.h"

#include "browserharness.h"

#include "controller/quillon.h"
#include "controller/profiles/renderermemory.h"
#include "controller/profiles/useragentpolicybuilder.h"
#include "custody/eventlist/eventmodel.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/webviewadapter.h"

#include "database/event.h"
#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QQuickWebEngineProfile>
#include <QtWebEngineQuick/private/qquickwebengineaction_p.h>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

namespace {

const QString OperatorAgent = QStringLiteral("Operator/1.0 (test)");
const QString WebAppAgent = QStringLiteral("WebApp/2.0 (test)");
// Chromium resolves names under localhost to the loopback address, so one local server answers for
// all these hosts while the agent rules see different ones.
const QString FullAgentHost = QStringLiteral("full.localhost");
const QString WebAppHost = QStringLiteral("app.localhost");

// An empty agent stands for "nothing configured" and leads to the engine's own agent. The host
// list is written in both cases, so the tests can show which rule wins.
QByteArray configWithAgent(const QString &agent)
{
    const QJsonObject browser{{"general", QJsonObject{{"defaultagent", agent}}}};
    const QJsonObject root{{"configuration", QJsonObject{{"browser", browser}}},
                           {"qtwebengine_full_user_agent", QJsonArray{FullAgentHost}}};
    return QJsonDocument(root).toJson();
}

// The domain settings entry that makes one host a web application.
QJsonObject webAppEntry()
{
    // "useragent.win" is one flat member name with a dot in it, not a path into a nested object.
    const QJsonObject webapp{{"url", "http://" + WebAppHost + "/"}, {"useragent.win", WebAppAgent}};
    return QJsonObject{{WebAppHost, QJsonObject{{"webapp", webapp}}}};
}

// The JSON records of one kind and stage among the captured log lines.
QList<QJsonObject> records(const LogCapture &log, const QString &event, const QString &stage)
{
    // An empty stage accepts every stage of the event.
    QList<QJsonObject> found;
    // The search text has no blank after the colon, so it finds records written as compact JSON
    // only.
    for (const QString &line : log.messagesContaining(QStringLiteral("\"event\":\"%1\"").arg(event))) {
        // A log line may carry text before the record, so parsing starts at the first opening
        // brace. A line that does not parse gives an empty object, which a search for a named
        // stage drops.
        const QJsonObject record =
            QJsonDocument::fromJson(line.mid(line.indexOf('{')).toUtf8()).object();
        if (stage.isEmpty() || record.value("stage").toString() == stage)
            found.append(record);
    }
    return found;
}

// Turns the event loop until the condition holds, asking it every 100 ms
// (log lines give no signal to wait on).
bool eventually(const std::function<bool()> &condition, int timeoutMs)
{
    return SignalWait::polling(condition, timeoutMs, 100);
}

// Gives the pid of the view's current renderer. It changes when the page gets a new process, so it
// must be asked again after a crash and reload.
qint64 rendererOf(EngineTestSupport::View *view)
{
    return WebViewAdapter::forView(view->item())->renderProcessPid();
}

const QString CrashText =
    QStringLiteral("The page renderer crashed. Reload the affected page to continue.");

// A web acquisition's controller with its views, the views going first.
class ProfileSession
{
public:
    // The settings and the certificate switch are set before open(), so the controller finds them
    // when it starts. If a step fails, quillon stays null, which the tests check first.
    explicit ProfileSession(const QByteArray &config = configWithAgent(QString()),
                            bool tlsTimeline = false)
        : fixture(QuillonFixture::Kind::Web, {}, config)
    {
        if (!fixture.isValid() || !fixture.writeDomainSettings({webAppEntry()}))
            return;
        fixture.configuration()->certificatesCollectionEnabled = tlsTimeline;
        quillon = fixture.open();
    }
    // The body of a destructor runs before the members go, so without clear() the fixture would be
    // destroyed while views still use its profiles. A test may do both steps itself earlier; they
    // then run a second time here.
    ~ProfileSession()
    {
        views.clear();
        fixture.destroy();
    }

    // A new view attached to a side, as the web tab does.
    EngineTestSupport::View *attach(bool isSplit)
    {
        // Each view is held by its own pointer, so the raw pointers handed to the tests stay valid
        // when the vector grows.
        views.push_back(std::make_unique<EngineTestSupport::View>());
        EngineTestSupport::View *view = views.back().get();
        // The last argument chooses the split side's profile over the main one.
        quillon->initBrowser(QVariant::fromValue<QObject *>(view->item()), QVariant(), isSplit);
        return view;
    }

    // A main view with the page loaded and its renderer's pid; 0 on failure.
    qint64 loadedRenderer(const QUrl &url)
    {
        // Without a controller there is nothing to attach a view to; the callers take 0 as failure
        // and check for a pid above 0.
        if (!quillon)
            return 0;
        EngineTestSupport::View *view = attach(false);
        return view->load(url, 60000) ? rendererOf(view) : 0;
    }

    QuillonFixture fixture;
    Quillon *quillon = nullptr;
    std::vector<std::unique_ptr<EngineTestSupport::View>> views;
};

// A session whose main view shows a page: its log, its crash notices and the
// view's renderer.
struct RendererScene
{
    // Members are set up in the order of their declaration, not of this list: log, session,
    // notices, pid. The log thus catches the controller's startup, and the spy is connected before
    // the page loads and before anything can crash.
    explicit RendererScene(const QUrl &url)
        : notices(session.quillon, &Quillon::rendererCrashMessageRequested)
        , pid(session.loadedRenderer(url))
    {
    }
    // The view attached last, which is the only one unless a test attaches more.
    EngineTestSupport::View *view() const { return session.views.back().get(); }

    LogCapture log;
    ProfileSession session;
    QSignalSpy notices;
    qint64 pid = 0;
};

} // namespace

// The controller's web profiles, navigation records, TLS observations and
// renderer supervision, with real views on pages of a local server.
class TestQuillonProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void profilesLiveInTheAcquisition();
    void userAgents_data();
    void userAgents();
    void changingTheMainAgentLeavesTheSplitProfile();
    void navigationsAndLoadsBecomeRows();
    void httpsLoadReachesTheTlsRecorder();
    void downloadsReachTheRouting();
    void rendererMemoryIsSampled();
    void killedRendererIsAnnouncedWhenIdle();
    void crashDuringCaptureFollowsTheEvidence_data();
    void crashDuringCaptureFollowsTheEvidence();
    // Last: it leaves an application proxy for the process.
    void i2pWithoutIsolationOpensNoProfile();

private:
    // Loads the start page under the given host name and returns the User-Agent header the server
    // received.
    QString agentSeenFor(EngineTestSupport::View *view, const QString &host);

    // Shared by all tests, so the pages set up in initTestCase() stay available and a page added
    // by one test remains for the later ones.
    LocalHttpServer m_server;
};

void TestQuillonProfiles::initTestCase()
{
    // The TLS observations and the evidence baselines are the harness's.
    TestNeighbours::useDoublesByDefault(TestNeighbours::Neighbour::Evidence
                                        | TestNeighbours::Neighbour::Timelines);
    QVERIFY(m_server.listen());
    m_server.setResponse("/", 200, "<html><head><title>Start</title></head><body>ok</body></html>",
                         {{"Content-Type", "text/html"}});
    // Max-Age gives the cookie a life of 86,400 seconds, one day, so it is still valid when its
    // database is read after the session.
    m_server.setResponse("/cookie", 200, "<html><body>cookie</body></html>",
                         {{"Content-Type", "text/html"},
                          {"Set-Cookie", "kept=1; Max-Age=86400; Path=/"}});
}

QString TestQuillonProfiles::agentSeenFor(EngineTestSupport::View *view, const QString &host)
{
    // Requests of earlier loads would otherwise be found first and give an old agent.
    m_server.clearRequests();
    // The marker text makes a failed load readable in the comparison's output; an empty string
    // means the load succeeded but no request for "/" was seen.
    if (!view->load(QUrl(m_server.url(QStringLiteral("/"), host)), 60000))
        return QStringLiteral("(load failed)");
    // Only the document's request: an icon request of an earlier page may
    // come in between.
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    for (const LocalHttpServer::Request &request : requests) {
        if (request.target == "/")
            return QString::fromUtf8(request.header("User-Agent"));
    }
    return QString();
}

void TestQuillonProfiles::profilesLiveInTheAcquisition()
{
    // Created before the session, because the startup records checked at the end are logged while
    // the views are attached.
    LogCapture log;
    {
        ProfileSession session;
        QVERIFY(session.quillon);
        EngineTestSupport::View *main = session.attach(false);
        EngineTestSupport::View *split = session.attach(true);
        QQuickWebEngineProfile *mainProfile = main->item()->profile();
        QQuickWebEngineProfile *splitProfile = split->item()->profile();
        // A view still on the engine's default profile would keep its data outside the acquisition
        // folder.
        QVERIFY(mainProfile != QQuickWebEngineProfile::defaultProfile());
        QVERIFY(mainProfile != splitProfile);
        const QString folder = session.fixture.acquisitionFolder();
        QCOMPARE(mainProfile->persistentStoragePath(), folder + "/Browser-Profile");
        QCOMPARE(splitProfile->persistentStoragePath(), folder + "/Browser-Profile-split");
        // The cache shares the folder of the persistent data, so both stay with the acquisition.
        QCOMPARE(mainProfile->cachePath(), folder + "/Browser-Profile");
        QCOMPARE(mainProfile->storageName(), QStringLiteral("norva"));
        QCOMPARE(splitProfile->storageName(), QStringLiteral("norva-split"));
        QVERIFY(!mainProfile->isOffTheRecord());
        QCOMPARE(mainProfile->persistentCookiesPolicy(),
                 QQuickWebEngineProfile::ForcePersistentCookies);
        // The property marks the side a profile belongs to, so other code can tell the two apart
        // without comparing names.
        QCOMPARE(mainProfile->property("sablonetSplitProfile").toBool(), false);
        QCOMPARE(splitProfile->property("sablonetSplitProfile").toBool(), true);

        // A second view of a side shares its profile.
        EngineTestSupport::View *second = session.attach(false);
        QCOMPARE(second->item()->profile(), mainProfile);
        QVERIFY(main->load(QUrl(m_server.url("/cookie")), 60000));
        // The path is copied now because the profile no longer exists once the session is closed
        // below.
        const QString cookies = mainProfile->persistentStoragePath() + "/Cookies";

        // The page's cookie outlives the session, in the acquisition folder
        // (the engine writes it out as the profile goes, on its own thread).
        session.views.clear();
        session.fixture.destroy();
        // Reads the engine's own cookie database. It is polled because the write ends at some
        // point after the profile is gone.
        const auto stored = [&] {
            return runSqlite3(cookies, "SELECT name || '=' || value FROM cookies;");
        };
        QVERIFY(eventually([&] { return !stored().isEmpty(); }, 60000));
        QCOMPARE(stored(), QStringList{"kept=1"});
    }

    QList<bool> reusing;
    for (const QJsonObject &record : records(log, "browser_startup", "profile-before"))
        reusing.append(record.value("reusing_profile").toBool());
    // The records follow the order of attachment: main and split each open a new profile, and the
    // second main view reuses the first one.
    QCOMPARE(reusing, (QList<bool>{false, false, true}));
    const QList<QJsonObject> ready = records(log, "browser_startup", "profile-ready");
    QCOMPARE(ready.size(), 3);
    QCOMPARE(ready.first().value("interceptor_configured").toBool(), true);
}

void TestQuillonProfiles::userAgents_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("expected"); // "engine", "trimmed" or the agent itself

    // The rows fix which rule wins. A web application's agent beats everything, then comes the
    // configured agent, and the list of full-agent hosts matters only when no agent is configured.
    QTest::newRow("configured agent") << OperatorAgent << "localhost" << OperatorAgent;
    QTest::newRow("configured agent, full-agent host") << OperatorAgent << FullAgentHost
                                                       << OperatorAgent;
    QTest::newRow("configured agent, web application") << OperatorAgent << WebAppHost
                                                       << WebAppAgent;
    QTest::newRow("engine agent trimmed") << QString() << "localhost" << "trimmed";
    QTest::newRow("full-agent host untrimmed") << QString() << FullAgentHost << "engine";
    QTest::newRow("web application") << QString() << WebAppHost << WebAppAgent;
}

void TestQuillonProfiles::userAgents()
{
    QFETCH(QString, configured);
    QFETCH(QString, host);
    QFETCH(QString, expected);

    ProfileSession session(configWithAgent(configured));
    QVERIFY(session.quillon);
    EngineTestSupport::View *view = session.attach(false);
    // The default profile is not one the controller set up, so it gives the engine's own agent for
    // comparison.
    const QString engineAgent = QQuickWebEngineProfile::defaultProfile()->httpUserAgent();
    const QString token = UserAgentPolicyBuilder::runningEngineToken();
    // If the token were not in the agent, trimming would change nothing and the "trimmed" and
    // "engine" rows could not be told apart.
    QVERIFY(engineAgent.contains(token));
    QString trimmed = engineAgent;
    trimmed.remove(token);
    // The agent text depends on the engine in use, so the table holds placeholders that are
    // replaced here at run time.
    if (expected == QLatin1String("engine"))
        expected = engineAgent;
    else if (expected == QLatin1String("trimmed"))
        expected = trimmed;
    QCOMPARE(agentSeenFor(view, host), expected);
}

void TestQuillonProfiles::changingTheMainAgentLeavesTheSplitProfile()
{
    ProfileSession session(configWithAgent(OperatorAgent));
    QVERIFY(session.quillon);
    EngineTestSupport::View *main = session.attach(false);
    EngineTestSupport::View *split = session.attach(true);
    // Checked before the change too, which shows that the split profile had the operator's agent
    // in force and did not just pick it up later.
    QCOMPARE(agentSeenFor(split, "localhost"), OperatorAgent);

    const QString changed = QStringLiteral("Changed/3.0 (test)");
    // No view is attached again: the new agent must take effect on the main profile's next load.
    session.fixture.configuration()->setDefaultAgent(changed);
    QCOMPARE(agentSeenFor(main, "localhost"), changed);
    QCOMPARE(agentSeenFor(split, "localhost"), OperatorAgent);
}

void TestQuillonProfiles::navigationsAndLoadsBecomeRows()
{
    ProfileSession session(configWithAgent(OperatorAgent));
    QVERIFY(session.quillon);
    Configuration *configuration = session.fixture.configuration().data();
    // The two sides get different agents so that the list below shows which side each event was
    // recorded for.
    configuration->setLastDefaultAgent(OperatorAgent);
    configuration->setLastSplitAgent(QStringLiteral("Split/1.0"));
    const QString url = m_server.url("/page");
    // The second argument is the split side, the last one whether the user asked for the
    // navigation. True gives the "User" row, false the "Browser" row. No page is loaded; the
    // controller is called directly.
    session.quillon->navigationChanged(url, false, QStringLiteral("Typed <title>"), true);
    session.quillon->navigationChanged(url, true, QStringLiteral("Followed"), false);
    session.quillon->loadSucceeded(url, false, QStringLiteral("Loaded"));

    // The condition drops rows that carry no address, leaving one row for each of the three calls.
    const QStringList rows = runSqlite3(
        session.fixture.databasePath(),
        "SELECT Event_Type || '|' || Event_Description || '|' || URL FROM ChainOfCustody "
        "WHERE URL <> '' ORDER BY id;");
    QCOMPARE(rows, (QStringList{"User|User navigated to page|" + url,
                                "Browser|Browser Navigation Requested|" + url,
                                "Browser|Page load succeeded|" + url}));
    const QStringList history =
        runSqlite3(session.fixture.databasePath(), "SELECT User_Request_Url FROM History;");
    // Each call adds a history entry, the successful load as well, although all three share one
    // address.
    QCOMPARE(history, (QStringList{url, url, url}));
    // The list shows each with the side's agent and the page title, newest first.
    EventModel *model = session.quillon->eventModel();
    QVERIFY(model);
    // Row 0 is the load that came last. It shows the main side's agent because loadSucceeded was
    // called with false for split, and the title with angle brackets must come back unchanged.
    const QList<QStringList> expected{{"Loaded", OperatorAgent},
                                      {"Followed", QStringLiteral("Split/1.0")},
                                      {"Typed <title>", OperatorAgent}};
    for (int row = 0; row < expected.size(); ++row) {
        const Event *event = model->eventAt(row);
        QVERIFY(event);
        QCOMPARE(event->url, url);
        QCOMPARE(event->pageTitle, expected.at(row).at(0));
        QCOMPARE(event->userAgent, expected.at(row).at(1));
        // The second address and agent stay empty, since each of these events concerns one side
        // only.
        QVERIFY(event->url2.isEmpty() && event->userAgent2.isEmpty());
        QCOMPARE(event->evidenceType, Enums::EvidenceType::Unknown);
    }
}

void TestQuillonProfiles::httpsLoadReachesTheTlsRecorder()
{
    LocalHttpServer tlsServer;
    QVERIFY(tlsServer.listenTls());
    // The same page under two addresses lets the second load be told from the first by its URL
    // alone.
    for (const QByteArray &target : {QByteArray("/"), QByteArray("/?again")})
        tlsServer.setResponse(target, 200, "<html><body>tls</body></html>",
                              {{"Content-Type", "text/html"}});
    // Observations left by an earlier test would otherwise be counted here.
    BrowserHarness::instance().reset();
    ProfileSession session(configWithAgent(QString()), true);
    QVERIFY(session.quillon);
    EngineTestSupport::View *view = session.attach(false);
    QVERIFY(EngineTestSupport::waitForBridge());
    // The first load also moves the page into its site's renderer; the bridge
    // learns the view's session from the loaded page.
    QVERIFY(view->load(QUrl(tlsServer.url("/")), 60000));
    auto *registry = DevToolsSessionRegistry::instance();
    // The wait also ends at once if the session is already known, so a signal sent during the load
    // is not missed.
    QVERIFY(SignalWait::until(
        registry, &DevToolsSessionRegistry::viewSessionKnown,
        [&] { return !registry->sessionForView(view->item()).isEmpty(); }, 30000));
    QVERIFY(view->load(QUrl(tlsServer.url("/?again")), 60000));
    // A reference, not a copy: the lambda must see the observations that arrive after this point.
    const auto &observations = BrowserHarness::instance().observations;
    const auto again = [&] {
        for (const TlsCertificateObservation &observation : observations) {
            if (observation.url == QUrl(tlsServer.url("/?again")))
                return &observation;
        }
        // The cast gives both return statements the same pointer type, which the lambda's deduced
        // return type requires.
        return static_cast<const TlsCertificateObservation *>(nullptr);
    };
    QVERIFY(eventually([&] { return again() != nullptr; }, 30000));
    // Points into the harness's list, so it is used only up to the next load, which may add an
    // element and move the others.
    const TlsCertificateObservation &observation = *again();
    QCOMPARE(observation.profileId, QStringLiteral("main"));
    QCOMPARE(observation.terminalStatus, QStringLiteral("SUCCEEDED"));
    // The chain holds just the server's own certificate, compared in its DER form with the one the
    // server presents.
    QCOMPARE(observation.verifiedChain.size(), 1);
    QCOMPARE(observation.verifiedChain.first().toDer(), tlsServer.certificate().toDer());
    QVERIFY(observation.receivedChain.isEmpty());
    QCOMPARE(observation.remoteEndpoint, QStringLiteral("127.0.0.1:%1").arg(tlsServer.port()));
    QCOMPARE(observation.tlsProtocol, QStringLiteral("TLS 1.3"));
    QVERIFY(observation.tls13);
    // The certificate is reported with an error, yet the load went through, so the status above is
    // still SUCCEEDED.
    QVERIFY(observation.certificateHasError);
    // Allows ten minutes in either direction, which catches a wrong time zone or unit but not a
    // slow run.
    QVERIFY(qAbs(observation.observedAtUtc.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    // value(0) gives an empty entry when the list is empty, so the comparison fails without an
    // out-of-range access.
    QCOMPARE(observation.publicKeyHashesSha256.value(0),
             tlsServer.certificate().publicKeySha256());
    // What the bridge cannot observe is marked by its record member, not stored
    // as a measured 0; the load's own error facts are facts.
    for (const char *member : {"receivedChain", "certificateStatus", "connectionStatus",
                               "ocspResponseStatus", "ocspRevocationStatus", "handshakeType",
                               "keyExchangeGroupRaw", "issuedByKnownRoot", "committed"})
        QVERIFY2(observation.unavailableMembers.contains(QLatin1String(member)), member);
    for (const char *member : {"tlsProtocol", "cipherSuite", "verifiedChain", "tls13",
                               "netErrorCode", "errorPage", "certificateHasError"})
        QVERIFY2(!observation.unavailableMembers.contains(QLatin1String(member)), member);
    // An answered load has no network error (Qt's error code holds its HTTP status).
    QCOMPARE(observation.netErrorCode, 0);
    QVERIFY(!observation.errorPage);
    // A member can be available and derived at once: cipherSuite and certificateHasError are also
    // in the list above, since they have a value that was worked out and not taken over directly.
    for (const char *member : {"publicKeyHashes", "cipherSuite", "certificateHasError"})
        QVERIFY2(observation.derivedMembers.contains(QLatin1String(member)), member);
    QVERIFY(observation.factSource.endsWith(
        QStringLiteral("; netErrorCode and errorPage from the load")));
    // A view's loads feed the recorder once, however often it is attached.
    const int before = observations.size();
    // Attaching the same view again must not connect its loads a second time, or the next load
    // would be recorded twice.
    session.quillon->initBrowser(QVariant::fromValue<QObject *>(view->item()), QVariant(), false);
    QVERIFY(view->load(QUrl(tlsServer.url("/")), 60000));
    // One new observation ends the wait; the further half second gives a duplicate time to arrive
    // before the exact count is checked.
    QVERIFY(eventually([&] { return observations.size() > before; }, 30000));
    EngineTestSupport::runEventLoop(500);
    QCOMPARE(observations.size(), before + 1);
}

// Each profile hands its downloads to the controller's routing: one that
// nothing waits for while the controller is busy is refused, nothing written.
void TestQuillonProfiles::downloadsReachTheRouting()
{
    LogCapture log;
    ProfileSession session;
    QVERIFY(session.quillon);
    m_server.setResponse("/file.bin", 200, "payload",
                         {{"Content-Type", "application/octet-stream"},
                          {"Content-Disposition", "attachment; filename=file.bin"}});
    // The split side is used here, so it is the split profile's download signal that must reach
    // the controller.
    EngineTestSupport::View *view = session.attach(true);
    QVERIFY(view->load(QUrl(m_server.url("/")), 60000));
    // Set after the start page has loaded and before the download starts, since the refusal
    // depends on the busy state.
    session.quillon->setIsBusy(true);
    // setUrl only starts the navigation. A download does not end as a loaded page, so the test
    // waits for the log line instead.
    view->item()->setUrl(QUrl(m_server.url("/file.bin")));
    const QString rejected =
        QStringLiteral("Unexpected download rejected: evidence is not waiting for a file");
    QVERIFY(eventually([&] { return !log.messagesContaining(rejected).isEmpty(); }, 30000));
    EngineTestSupport::runEventLoop(500);
    // A second line would mean that one download was passed to the routing twice.
    QCOMPARE(log.messagesContaining(rejected).size(), 1);
    QVERIFY(log.messagesContaining(rejected).constFirst().contains(m_server.url("/file.bin")));
    QVERIFY(!QFile::exists(view->item()->profile()->downloadPath() + "/file.bin"));
}

void TestQuillonProfiles::rendererMemoryIsSampled()
{
    RendererScene scene(QUrl(m_server.url("/")));
    const LogCapture &log = scene.log;
    const qint64 pid = scene.pid;
    QVERIFY(pid > 0);
    const auto samples = [&] { return records(log, "renderer_memory", "sample"); };
    // Two samples are needed because the growth figures can only appear from the second one on.
    QVERIFY(eventually([&] { return samples().size() >= 2; }, 60000));

    // A direct reading for the same process. Only the machine's total memory is compared with it,
    // as the process figures change from one moment to the next.
    const RendererMemorySample system = RendererMemorySample::read(pid);
    QVERIFY(system.ok);
    for (const QJsonObject &record : samples().mid(0, 2)) {
        // The client id and the resolved pid are the same number here, and both must be the
        // renderer the view reports.
        QCOMPARE(record.value("renderer_client_id").toInteger(), pid);
        QCOMPARE(record.value("renderer_pid").toInteger(), pid);
        QCOMPARE(record.value("pid_resolved").toBool(), true);
        QCOMPARE(record.value("available").toBool(), true);
        QCOMPARE(record.value("acquisition").toString(), QuillonFixture::AcquisitionId);
        QVERIFY(record.contains("evidence"));
        QVERIFY(record.value("view").toInt() >= 1);
        QVERIFY(record.value("working_set_bytes").toInteger() > 0);
        QVERIFY(record.value("private_bytes").toInteger() > 0);
        // A peak can never lie below the current value, so this would catch swapped fields.
        QVERIFY(record.value("peak_working_set_bytes").toInteger()
                >= record.value("working_set_bytes").toInteger());
        QCOMPARE(record.value("system_total_physical_bytes").toInteger(),
                 qint64(system.systemTotalPhysicalBytes));
    }
    // The second sample of the same renderer tells the growth since the first.
    const QJsonObject second = samples().at(1);
    // The lower bound of four seconds shows that the samples come from a periodic timer and not
    // from two readings in a row.
    QVERIFY(second.value("interval_ms").toInteger() >= 4000);
    QVERIFY(second.contains("private_delta_bytes"));
    QVERIFY(second.contains("private_growth_bytes_per_second"));
    QVERIFY(second.contains("working_set_delta_bytes"));
}

void TestQuillonProfiles::killedRendererIsAnnouncedWhenIdle()
{
    RendererScene scene(QUrl(m_server.url("/")));
    const LogCapture &log = scene.log;
    QSignalSpy &notices = scene.notices;
    const qint64 pid = scene.pid;
    QVERIFY(pid > 0);
    EngineTestSupport::View *view = scene.view();
    Quillon *quillon = scene.session.quillon;
    // The kill must wait for a first record, or the termination record would have no last sample
    // to report.
    QVERIFY(eventually([&] { return !records(log, "renderer_memory", QString()).isEmpty(); },
                       30000));

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // wait() only notices signals that arrive after it is called, so the second condition covers a
    // notice that came earlier.
    QVERIFY(notices.wait(30000) || !notices.isEmpty());
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().first().toString(), CrashText);
    QCOMPARE(log.messagesContaining("Renderer crash notice outcome 1").size(), 1);
    const QList<QJsonObject> terminated = records(log, "renderer_memory", "renderer-terminated");
    QCOMPARE(terminated.size(), 1);
    // A killed process must not be taken for a renderer that ended normally.
    QVERIFY(terminated.first().value("termination_status").toInt()
            != int(QQuickWebEngineView::NormalTerminationStatus));
    const QJsonObject last = terminated.first().value("last_sample").toObject();
    // The record repeats the last sample taken before the crash, since a dead process can no
    // longer be measured.
    QCOMPARE(last.value("renderer_pid").toInteger(), pid);
    QVERIFY(last.value("sample_age_ms").toInteger() >= 0);

    // While the operator is busy the notice waits for the busy state to end.
    QVERIFY(view->load(QUrl(m_server.url("/")), 60000));
    // The reload started a new renderer, so the old pid is of no use for the second kill.
    const qint64 next = rendererOf(view);
    QVERIFY(next > 0);
    quillon->setIsBusy(true);
    QCOMPARE(::kill(pid_t(next), SIGKILL), 0);
    // The log still holds the first termination, so the second crash brings the count to two.
    QVERIFY(eventually(
        [&] { return records(log, "renderer_memory", "renderer-terminated").size() == 2; },
        30000));
    EngineTestSupport::runEventLoop(500);
    // The crash is already logged and the event loop has run for half a second, so a count of one
    // shows that the notice is being held back.
    QCOMPARE(notices.size(), 1);
    quillon->setIsBusy(false);
    // The held notice goes out through the idle check, so the check is requested after the busy
    // state has been cleared.
    quillon->scheduleIdleCheck();
    QVERIFY(notices.wait(30000) || notices.size() == 2);
    QCOMPARE(notices.size(), 2);
    QCOMPARE(notices.last().first().toString(), CrashText);
}

void TestQuillonProfiles::crashDuringCaptureFollowsTheEvidence_data()
{
    // -1 leaves the capture open without an outcome; 0 and 1 are passed on as the result of the
    // finalisation and choose between the other two texts.
    QTest::addColumn<int>("finalised"); // -1 none, 0 failed, 1 succeeded
    QTest::addColumn<QString>("text");
    QTest::newRow("while capturing")
        << -1
        << QStringLiteral("The page renderer crashed during evidence capture. Capture may be "
                          "incomplete. Review the evidence before reloading the affected page.");
    QTest::newRow("evidence finalised")
        << 1
        << QStringLiteral("The page renderer crashed. Evidence capture has ended and the data "
                          "captured before the crash was saved. The capture is incomplete. "
                          "Reload the affected page to continue.");
    QTest::newRow("finalisation failed")
        << 0
        << QStringLiteral("The page renderer crashed. Evidence finalization failed. Existing "
                          "files were retained, but the evidence package may be incomplete. "
                          "Review the evidence before reloading the affected page.");
}

void TestQuillonProfiles::crashDuringCaptureFollowsTheEvidence()
{
    QFETCH(int, finalised);
    QFETCH(QString, text);

    BrowserHarness::instance().reset();
    RendererScene scene(QUrl(m_server.url("/")));
    QVERIFY(scene.pid > 0);
    ProfileSession &session = scene.session;

    // The view is the left side of the evidence being captured.
    const QString evidenceId = QStringLiteral("E-20261217-091000000UTC");
    // Set after the page has loaded, so only the crash and not the load falls into this evidence.
    session.fixture.session()->setEvidenceId(evidenceId);
    auto baseline = QSharedPointer<EvidenceBaseline>::create();
    baseline->evidenceId = evidenceId;
    // The side names the crashed view itself, which links the lost renderer to this evidence and
    // not to some other page.
    baseline->sides.append({QStringLiteral("left"), QUrl(m_server.url("/")), QStringLiteral("Start"),
                            OperatorAgent, scene.view()->item()});
    BrowserHarness::instance().baselines.insert(evidenceId, baseline);
    session.quillon->setIsScreenshot(true);
    // The rows with an outcome start busy, so the notice waits until that outcome is known. With
    // -1 the controller is idle and the notice may come at once.
    session.quillon->setIsBusy(finalised >= 0);

    QCOMPARE(::kill(pid_t(scene.pid), SIGKILL), 0);
    QVERIFY(eventually(
        [&] { return !records(scene.log, "renderer_memory", "renderer-terminated").isEmpty(); },
        30000));
    if (finalised >= 0) {
        // The outcome is recorded before the busy state ends; the other way round, the idle check
        // could run without knowing how the finalisation went.
        session.quillon->recordCrashNoticeOutcome(*baseline, finalised == 1);
        session.quillon->setIsBusy(false);
        session.quillon->scheduleIdleCheck();
    }
    QVERIFY(scene.notices.wait(30000) || !scene.notices.isEmpty());
    // Exactly one notice per crash: the text for the outcome replaces the general one and does not
    // follow it.
    QCOMPARE(scene.notices.size(), 1);
    QCOMPARE(scene.notices.first().first().toString(), text);
    // Ends the capture state before the scene's destructors take down the view and the session.
    session.quillon->setIsScreenshot(false);
}

void TestQuillonProfiles::i2pWithoutIsolationOpensNoProfile()
{
    LogCapture log;
    ProfileSession session;
    QVERIFY(session.quillon);
    // Switched on after the controller has opened and before a view is attached, because the check
    // is made when a profile is about to be opened.
    session.fixture.configuration()->i2pEnabled = true;
    // States outright that no proxy is in force, which is the condition for the refusal.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    EngineTestSupport::View *view = session.attach(false);
    // A refused view keeps the engine's default profile, so that profile is the sign that none was
    // opened.
    QCOMPARE(view->item()->profile(), QQuickWebEngineProfile::defaultProfile());
    QCOMPARE(log.messagesContaining("Refusing to open a browser profile without I2P isolation.")
                 .size(),
             1);
    QVERIFY(records(log, "browser_startup", "profile-ready").isEmpty());

    // Once the route is in force, the next attachment opens the profile.
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    // The same view is attached again, which shows that a refusal is not final.
    session.quillon->initBrowser(QVariant::fromValue<QObject *>(view->item()), QVariant(), false);
    QVERIFY(view->item()->profile() != QQuickWebEngineProfile::defaultProfile());
    // The log covers both attachments, so a count of one belongs to the second.
    QCOMPARE(records(log, "browser_startup", "profile-ready").size(), 1);
}

// The .moc include must stay below the class, as it holds the meta-object code for a Q_OBJECT
// class defined in this source file.
ENGINE_TEST_MAIN(TestQuillonProfiles)
#include "tst_quillonprofiles.moc"

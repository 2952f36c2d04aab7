/*
 * Runs whole start-up attempts against local HTTP servers and checks what is returned, stored in
 * SystemVars and written to the user data folder. One server hands out the configuration document,
 * another is named in it as the IP service, and a third acts as the application proxy. The servers
 * and the document are set up once, because the document contains the IP service's port. Folder,
 * document answer and proxy are renewed before each test, since they are process-wide or changed
 * by a test.
 */
#include "process/startup/startupattempt.h"

#include "process/i2p/i2psession.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "testfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString Domain = QStringLiteral("sablonet.test");
const QByteArray DocumentTarget = "/sablonet.test/domain_info.json";

} // namespace

class TestStartupAttempt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void successSavesDocumentAndLoadsIt();
    void failureKeepsPreviousDocument();
    void unsavableDocumentFails();
    void failedI2pRouteStopsBeforeAnyRequest();

private:
    QString savedDocumentPath() const
    {
        // UserDataDir is read at each call, so the path follows the folder that init() has just
        // set.
        return QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName);
    }
    StartupEndpointCheck::Result attempt() const
    {
        return StartupAttempt(nullptr, nullptr, Domain, Enums::AppTypes::Sablonet)();
    }

    LocalHttpServer m_document;
    LocalHttpServer m_ipService;
    LocalHttpServer m_routeProxy;
    std::unique_ptr<QTemporaryDir> m_userData;
    QByteArray m_documentBody;
};

void TestStartupAttempt::initTestCase()
{
    QVERIFY(m_document.listen());
    QVERIFY(m_ipService.listen());
    QVERIFY(m_routeProxy.listen());
    // The attempt fills %1 with the domain, so "sablonet.test" gives
    // /sablonet.test/domain_info.json, the path in DocumentTarget. The port exists only after
    // listen().
    SystemVars::GetInstance()->domainInfoUrlTemplate =
        m_document.url(QStringLiteral("/%1/domain_info.json"));
    // The IP service is reached through the route (the application proxy).
    const QString ipUrl = m_ipService.url(QStringLiteral("/ip"));
    // An HTTP proxy receives the absolute URL as request target, so the answer is registered under
    // the full URL instead of "/ip".
    m_routeProxy.setResponse(ipUrl.toLatin1(), 200, R"({"ip":"198.51.100.7","ciso2":"DE"})");
    m_documentBody = QJsonDocument(QJsonObject{{"ip", QJsonArray{ipUrl}},
                                               {"app_title", "Sablonet Test"},
                                               {"whois_page", "https://whois.sablonet.test"}})
                         .toJson(QJsonDocument::Compact);
}

void TestStartupAttempt::init()
{
    // Replacing the pointer deletes the previous test's folder, so a document saved by one test
    // cannot satisfy or disturb the next.
    m_userData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_userData->isValid());
    FileSystemUtil::UserDataDir = m_userData->path();
    // The 404 test replaces this answer, so it has to be put back each time.
    m_document.setResponse(DocumentTarget, 200, m_documentBody);
    m_document.clearRequests();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_routeProxy.port()));
}

void TestStartupAttempt::cleanup()
{
    // The application proxy applies to the whole process and would outlive the test.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// Retrying repeats the whole attempt; the IP service list must not grow.
void TestStartupAttempt::successSavesDocumentAndLoadsIt()
{
    SystemVars *vars = SystemVars::GetInstance();
    for (int run = 0; run < 2; ++run) {
        const StartupEndpointCheck::Result result = attempt();
        QVERIFY2(result.succeeded(), qPrintable(result.error));
        QCOMPARE(result.location.value("ciso2").toString(), QStringLiteral("DE"));
    }
    const QByteArray saved = readFile(savedDocumentPath());
    // The document is served compact but expected on disk indented: the attempt writes the parsed
    // JSON, not the received bytes.
    QCOMPARE(saved, QJsonDocument::fromJson(m_documentBody).toJson(QJsonDocument::Indented));
    QCOMPARE(vars->ipServices, QStringList{m_ipService.url(QStringLiteral("/ip"))});
    QCOMPARE(vars->appTitle, QStringLiteral("Sablonet Test"));
    QCOMPARE(vars->whoisPage, QStringLiteral("https://whois.sablonet.test"));
    // The location was obtained although this server saw nothing, which shows that the request
    // went to the proxy.
    QVERIFY(m_ipService.requests().isEmpty());
}

void TestStartupAttempt::failureKeepsPreviousDocument()
{
    // This compact text with its line feed differs from indented output, so even a rewrite of the
    // same JSON would be noticed.
    writeTestFile(*m_userData, FileSystemUtil::DomainInfoFileName, "{\"ip\":[]}\n");
    m_document.setResponse(DocumentTarget, 404, "gone");

    const StartupEndpointCheck::Result result = attempt();

    QCOMPARE(result.error, QStringLiteral("Could not load startup configuration from 127.0.0.1: "
                                          "HTTP error 404."));
    QCOMPARE(readFile(savedDocumentPath()), QByteArray("{\"ip\":[]}\n"));
}

// A folder stands where the document should go.
void TestStartupAttempt::unsavableDocumentFails()
{
    // The child folder keeps the document's path occupied by a non-empty directory, which a file
    // cannot replace.
    QVERIFY(QDir().mkpath(savedDocumentPath() + QStringLiteral("/blocked")));

    const StartupEndpointCheck::Result result = attempt();

    QCOMPARE(result.error, QStringLiteral("Unable to save the Sablonet startup configuration."));
    QVERIFY(!result.succeeded());
}

// The session refuses to start (its outproxy is no I2P destination): the
// attempt reports the session's own text and asks no service at all.
void TestStartupAttempt::failedI2pRouteStopsBeforeAnyRequest()
{
    I2pSession session(nullptr, QStringLiteral("http://outproxy.example.test"));

    const StartupEndpointCheck::Result result =
        StartupAttempt(nullptr, nullptr, Domain, Enums::AppTypes::Sablonet, &session)();

    QVERIFY(session.failed);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.error, session.statusText);
    // No configuration and no document request together show that the route is settled before the
    // document is fetched.
    QVERIFY(!result.configuration.isObject());
    QVERIFY(!result.ok);
    QVERIFY(m_document.requests().isEmpty());
    QVERIFY(!QFileInfo::exists(savedDocumentPath()));
}

QTEST_GUILESS_MAIN(TestStartupAttempt)
#include "tst_startupattempt.moc"

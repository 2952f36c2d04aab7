#include "traffic/interception/weburlrequestinterceptor.h"

#include "process/startup/configuration.h"

#include "database/acquisitiondatabase.h"
#include "database/capturedtraffic/firebirdstorefile.h"
#include "firebird/firebirdruntime.h"
#include "session/sessioninfo.h"

#include "custodycontroller.h"
#include "enginetestsupport.h"
#include "interceptedprofile.h"
#include "localhttpserver.h"
#include "platformhosts.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "storedbodytamper.h"
#include "testbodies.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The social platforms' pages as an acquisition meets them: the engine maps
// their host names to the test's own https server (a resolver rule of the
// test's environment, every other name refused), the browser's interceptor
// keeps the API responses their scripts fetch, and the social metadata reader
// gives them back verified, TikTok's detail paths first.
namespace {

struct ApiCall
{
    QByteArray target;
    QByteArray body;
};

struct PlatformPage
{
    QString host;
    QByteArray path;
    QList<ApiCall> calls; // fetched in this order
};

QByteArray json(const QByteArray &name)
{
    return "{\"data\":{\"name\":\"" + name + "\",\"text\":\"K\xc3\xa4se\"}}";
}

const QList<PlatformPage> Pages{
    {QStringLiteral("www.tiktok.com"), "/@evidence/video/7",
     {{"/api/comment/list/?aweme_id=7", json("comments")},
      {"/api/recommend/item_list/?count=3", json("recommended")},
      {"/api/item/detail/?itemId=7", json("item detail")},
      {"/api/user/detail/?uniqueId=evidence", json("user detail")},
      {"/static/config.json", json("not an API")}}},
    {QStringLiteral("www.facebook.com"), "/evidence/posts/1",
     {{"/api/graphql/", json("facebook graphql")},
      {"/ajax/route-definition/", json("route definition")},
      {"/ajax/route-definitions-more", json("not a route definition")}}},
    {QStringLiteral("www.instagram.com"), "/p/evidence/",
     {{"/graphql/query", json("instagram query")},
      {"/api/v1/media/1/info/", json("media info")}}}};

QByteArray pageHtml(const PlatformPage &page)
{
    QByteArray script = "async function run() {\n";
    for (const ApiCall &call : page.calls)
        script += "  await (await fetch('" + call.target + "')).text();\n";
    script += "  document.title = 'fetched';\n}\nrun().catch(e => document.title = 'error ' + e);";
    return "<!DOCTYPE html><html><body><p>post</p><script>" + script
           + "</script></body></html>";
}

QString textOf(const QJsonValue &value)
{
    return value.toObject().value(QLatin1String("text")).toString();
}

QStringList textsOf(const QJsonArray &array)
{
    QStringList texts;
    for (const QJsonValue &value : array)
        texts << textOf(value);
    return texts;
}

} // namespace

class tst_InterceptionSocial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void platformHostsReachOnlyTheTestServer_data();
    void platformHostsReachOnlyTheTestServer();
    void otherNamesAreRefused();
    void readerGivesThePlatformsResponses_data();
    void readerGivesThePlatformsResponses();
    void alteredResponseIsLeftOut();

private:
    QString loadPlatformPage(const PlatformPage &page);
    QByteArray hostsSeen() const;

    std::unique_ptr<QuillonFixture> m_fixture;
    QSharedPointer<AcquisitionDatabase> m_database;
    std::unique_ptr<CustodyController> m_controller;
    LocalHttpServer m_server;
    std::unique_ptr<InterceptedProfile> m_session;
    WebUrlRequestInterceptor *m_interceptor = nullptr;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

void tst_InterceptionSocial::initTestCase()
{
    m_fixture = std::make_unique<QuillonFixture>();
    QVERIFY(m_fixture->isValid());
    // The runtime lives in the fixture's application data folder.
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
    m_fixture->configuration()->deepCollection = true;
    m_database = AcquisitionDatabase::create(m_fixture->databasePath(),
                                             m_fixture->session()->acquisitionId(), 2, false);
    QVERIFY2(m_database->isReady(), qPrintable(m_database->lastError()));
    m_controller = std::make_unique<CustodyController>(*m_fixture, m_database);
    QVERIFY(PlatformHosts::listen(m_server));
    for (const PlatformPage &page : Pages) {
        m_server.setResponse(page.path, 200, pageHtml(page),
                             {{"Content-Type", "text/html; charset=utf-8"}});
        for (const ApiCall &call : page.calls)
            m_server.setResponse(call.target, 200, call.body,
                                 {{"Content-Type", "application/json"}});
    }
    m_session = std::make_unique<InterceptedProfile>();
    QVERIFY(m_session->start(*m_fixture, m_controller.get(), m_database, {}));
    m_interceptor = m_session->interceptor();
    m_view = std::make_unique<EngineTestSupport::View>(m_session->profile());
    for (const PlatformPage &page : Pages) {
        const QString failure = loadPlatformPage(page);
        QVERIFY2(failure.isEmpty(), qPrintable(page.host + ": " + failure));
    }
}

void tst_InterceptionSocial::cleanupTestCase()
{
    m_view.reset();
    m_session.reset();
    m_controller.reset();
    if (m_database)
        m_database->Close();
    m_database.reset();
    m_fixture.reset();
}

// The page loads, its script fetched every call and the interceptor kept
// what it keeps of them; otherwise what went wrong.
QString tst_InterceptionSocial::loadPlatformPage(const PlatformPage &page)
{
    const QUrl pageUrl = PlatformHosts::url(page.host, QString::fromLatin1(page.path));
    if (!m_view->load(pageUrl))
        return QStringLiteral("not loaded; the server saw ") + QString::fromLatin1(hostsSeen());
    if (!SignalWait::until(
            m_view->item(), &QQuickWebEngineView::titleChanged,
            [&] { return m_view->item()->title() == QLatin1String("fetched"); }, 30000))
        return QStringLiteral("script: ") + m_view->item()->title();
    const SocialMetadataReader reader = m_interceptor->createSocialMetadataReader();
    // The last API call's body is stored once its sink ended.
    if (!SignalWait::polling([&] { return reader(pageUrl).size() >= 2; }, 30000, 200))
        return QStringLiteral("the reader gives %1 responses").arg(reader(pageUrl).size());
    return {};
}

QByteArray tst_InterceptionSocial::hostsSeen() const
{
    QByteArrayList hosts;
    for (const LocalHttpServer::Request &request : m_server.requests()) {
        if (!hosts.contains(request.header("Host")))
            hosts << request.header("Host");
    }
    return hosts.join(' ');
}

void tst_InterceptionSocial::platformHostsReachOnlyTheTestServer_data()
{
    QTest::addColumn<QByteArray>("host");
    for (const PlatformPage &page : Pages)
        QTest::newRow(qPrintable(page.host)) << page.host.toLatin1();
}

// Every request of the pages came to the test's server under the platform's
// own name.
void tst_InterceptionSocial::platformHostsReachOnlyTheTestServer()
{
    QFETCH(QByteArray, host);
    QVERIFY2(hostsSeen().split(' ').contains(host), hostsSeen().constData());
    for (const PlatformPage &page : Pages) {
        if (page.host.toLatin1() != host)
            continue;
        for (const ApiCall &call : page.calls) {
            bool seen = false;
            for (const LocalHttpServer::Request &request : m_server.requests())
                seen = seen || (request.target == call.target && request.header("Host") == host);
            QVERIFY2(seen, call.target.constData());
        }
    }
}

// The resolver rule refuses every name it does not map: plain http to a
// platform (another port) and any other site go nowhere.
void tst_InterceptionSocial::otherNamesAreRefused()
{
    const qsizetype before = m_server.requests().size();
    for (const char *url : {"http://www.tiktok.com/", "https://example.com/",
                            "https://static.tiktok.com/"})
        QVERIFY2(!m_view->load(QUrl(QString::fromLatin1(url)), 15000), url);
    QCOMPARE(m_server.requests().size(), before);
}

void tst_InterceptionSocial::readerGivesThePlatformsResponses_data()
{
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QStringList>("texts"); // in the reader's order
    QTest::addColumn<QStringList>("sources");
    const QString tiktok = QStringLiteral("https://www.tiktok.com");
    QTest::newRow("tiktok: detail paths, then recommendations, then the rest")
        << PlatformHosts::url(Pages[0].host, QString::fromLatin1(Pages[0].path))
        << QStringList{QString::fromUtf8(json("user detail")),
                       QString::fromUtf8(json("item detail")),
                       QString::fromUtf8(json("recommended")),
                       QString::fromUtf8(json("comments"))}
        << QStringList{tiktok + "/api/user/detail/", tiktok + "/api/item/detail/",
                       tiktok + "/api/recommend/item_list/", tiktok + "/api/comment/list/"};
    QTest::newRow("facebook: newest first")
        << PlatformHosts::url(Pages[1].host, QString::fromLatin1(Pages[1].path))
        << QStringList{QString::fromUtf8(json("route definition")),
                       QString::fromUtf8(json("facebook graphql"))}
        << QStringList{QStringLiteral("https://www.facebook.com/ajax/route-definition/"),
                       QStringLiteral("https://www.facebook.com/api/graphql/")};
    QTest::newRow("instagram: newest first")
        << PlatformHosts::url(Pages[2].host, QString::fromLatin1(Pages[2].path))
        << QStringList{QString::fromUtf8(json("media info")),
                       QString::fromUtf8(json("instagram query"))}
        << QStringList{QStringLiteral("https://www.instagram.com/api/v1/media/1/info/"),
                       QStringLiteral("https://www.instagram.com/graphql/query")};
    QTest::newRow("another site: nothing") << QUrl(QStringLiteral("https://site-a.test/post"))
                                           << QStringList() << QStringList();
}

void tst_InterceptionSocial::readerGivesThePlatformsResponses()
{
    QFETCH(QUrl, page);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sources);
    const QJsonArray responses = m_interceptor->createSocialMetadataReader()(page);
    QCOMPARE(textsOf(responses), texts);
    for (qsizetype i = 0; i < responses.size(); ++i) {
        const QJsonObject response = responses.at(i).toObject();
        QCOMPARE(response.value(QLatin1String("sourceUrl")).toString(), sources.at(i));
        QCOMPARE(response.value(QLatin1String("sourceKind")).toString(),
                 QStringLiteral("captured_response"));
        QCOMPARE(response.value(QLatin1String("type")).toString(),
                 QStringLiteral("application/json"));
        QCOMPARE(response.value(QLatin1String("sha256")).toString(),
                 QString::fromLatin1(TestBodies::sha256(texts.at(i).toUtf8()).toHex()));
    }
}

// A byte changed in the store after the capture: that response is left out
// with the warning, the others still come.
void tst_InterceptionSocial::alteredResponseIsLeftOut()
{
    const QUrl page = PlatformHosts::url(Pages[2].host, QString::fromLatin1(Pages[2].path));
    const QJsonArray before = m_interceptor->createSocialMetadataReader()(page);
    QCOMPARE(before.size(), 2);
    // "response-<capture id>-<redirect index>-<attempt>"
    const QString captureId =
        before.at(0).toObject().value(QLatin1String("id")).toString().section(QLatin1Char('-'), 1, 1);
    // The store's batch must reach the file before another connection sees it.
    m_database->flushRequestResponseBodies();
    QVERIFY(flipFirstStoredByte(FirebirdStoreFile::targetFor(m_fixture->databasePath()),
                                captureId));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Social metadata: captured response is "
                                                           "unavailable or failed integrity "
                                                           "validation")));
    const QJsonArray after = m_interceptor->createSocialMetadataReader()(page);
    QCOMPARE(textsOf(after), QStringList{textOf(before.at(1))});
}

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    std::vector<char *> arguments =
        EngineTestSupport::engineArguments(argc, argv, PlatformHosts::prepare(true));
    int count = int(arguments.size());
    const auto app = EngineTestSupport::createApplication(count, arguments.data());
    tst_InterceptionSocial test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_interceptionsocial.moc"

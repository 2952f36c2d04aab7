/*
 * Exercises the start-up check from its smallest part upwards: a single bounded fetch, the rules
 * for addresses and location data, the complete endpoint check, the retry loop and a document
 * handed over by the case manager. Three local servers play the document service and two IP
 * services, and their request logs show who was contacted and how often. The servers start in the
 * first init() and keep their ports; the logs are emptied before each test row so that counts
 * start at zero.
 */
#include "process/startup/startupendpointcheck.h"

#include "process/startup/handedstartupdocument.h"

#include "localhttpserver.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

// Needed to pass the type through QTest columns and QFETCH. It has to stand at global scope and
// before the first use in addColumn().
Q_DECLARE_METATYPE(LocalHttpServer::Response)

using namespace StartupEndpointCheck;

namespace {

const QByteArray DocumentTarget = "/domain_info.json";
const QByteArray Berlin = R"({"ip":"198.51.100.7","ciso2":"DE","city":"Berlin"})";

// Entries go in as given, invalid ones included, so that tests can build faulty documents.
QByteArray documentNaming(const QJsonArray &ipServices)
{
    return QJsonDocument(QJsonObject{{"ip", ipServices}, {"app_title", "Test"}}).toJson();
}

// The tests pass -1 where no answer may arrive before a timeout or a cancellation.
LocalHttpServer::Response delayed(int delayMs, const QByteArray &body = Berlin)
{
    LocalHttpServer::Response response;
    response.body = body;
    response.delayMs = delayMs;
    return response;
}

} // namespace

class TestStartupEndpointCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fetchBoundedOutcomes_data();
    void fetchBoundedOutcomes();
    void fetchSendsFixedRequestForm();
    void fetchOfRefusedConnectionIsNetworkError();
    void cancellationAbortsRequestInFlight();
    void cancelledBeforehandSendsNothing();

    void serviceUrls_data();
    void serviceUrls();
    void locationData_data();
    void locationData();

    void documentFailures_data();
    void documentFailures();
    void invalidIpServiceStopsBeforeAnyIsContacted_data();
    void invalidIpServiceStopsBeforeAnyIsContacted();
    void failingIpServiceFallsToNext_data();
    void failingIpServiceFallsToNext();
    void lastFailureNamesLastHost();
    void documentGoesDirectAndIpServiceThroughRoute();
    void exhaustedBudgetTimesOut();

    void retryRunsUntilSuccessOrRefusal();

    void handedDocument_data();
    void handedDocument();

private:
    // Usable only after init(), because the port is part of the address.
    QUrl documentUrl() const { return QUrl(m_document.url(QString::fromLatin1(DocumentTarget))); }
    void serveDocumentNaming(const QJsonArray &ipServices);

    LocalHttpServer m_document;
    LocalHttpServer m_ipService;
    LocalHttpServer m_secondIpService;
};

void TestStartupEndpointCheck::init()
{
    for (LocalHttpServer *server : {&m_document, &m_ipService, &m_secondIpService}) {
        // A port other than zero means the server is already listening. Calling listen() once
        // keeps the addresses stable for the whole run.
        if (!server->port())
            QVERIFY(server->listen());
        server->clearRequests();
    }
}

void TestStartupEndpointCheck::serveDocumentNaming(const QJsonArray &ipServices)
{
    m_document.setResponse(DocumentTarget, 200, documentNaming(ipServices));
}

void TestStartupEndpointCheck::fetchBoundedOutcomes_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("ok") << LocalHttpServer::Response{200, {}, "hello"} << 5000 << QString()
                        << QByteArray("hello");
    // Success is not limited to status 200; 201 also delivers its body.
    QTest::newRow("created counts as success")
        << LocalHttpServer::Response{201, {}, "made"} << 5000 << QString() << QByteArray("made");
    QTest::newRow("not found") << LocalHttpServer::Response{404, {}, "gone"} << 5000
                               << "HTTP error 404." << QByteArray();
    QTest::newRow("server error") << LocalHttpServer::Response{503, {}, "busy"} << 5000
                                  << "HTTP error 503." << QByteArray();
    // The limit itself is still allowed. The body column stays empty because only the size is
    // compared for this row.
    QTest::newRow("exactly the limit")
        << LocalHttpServer::Response::generated(ResponseSizeLimit) << 20000 << QString()
        << QByteArray();
    // One byte more is the smallest answer that has to be refused.
    QTest::newRow("announced one byte too many")
        << LocalHttpServer::Response::generated(ResponseSizeLimit + 1) << 20000
        << "The service response is too large." << QByteArray();
    // With chunked encoding no total length is announced, so the limit can only be enforced by
    // counting the bytes as they arrive.
    LocalHttpServer::Response streamed = LocalHttpServer::Response::generated(3 * ResponseSizeLimit);
    streamed.chunkedEncoding = true;
    QTest::newRow("streamed beyond the limit without length")
        << streamed << 20000 << "The service response is too large." << QByteArray();
    QTest::newRow("no answer in time") << delayed(-1) << 300 << "The request timed out."
                                       << QByteArray();
    // The server closes the connection without a reply. Qt reports this as RemoteHostClosedError,
    // whose value is the 2 in the expected text.
    LocalHttpServer::Response dropped;
    dropped.closeWithoutAnswer = true;
    QTest::newRow("connection dropped")
        << dropped << 5000 << "Network error 2." << QByteArray();
}

void TestStartupEndpointCheck::fetchBoundedOutcomes()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(int, timeoutMs);
    QFETCH(QString, error);
    QFETCH(QByteArray, body);
    m_ipService.setResponse("/ip", response);

    const FetchResult fetched =
        fetchBounded(QUrl(m_ipService.url("/ip")), QNetworkProxy::NoProxy, timeoutMs, nullptr);

    QCOMPARE(fetched.error, error);
    // For the generated answer the length is enough. In rows that expect an error, the body is not
    // compared.
    if (response.generatedSize == ResponseSizeLimit && error.isEmpty())
        QCOMPARE(fetched.body.size(), ResponseSizeLimit);
    else if (error.isEmpty())
        QCOMPARE(fetched.body, body);
}

void TestStartupEndpointCheck::fetchSendsFixedRequestForm()
{
    m_ipService.setResponse("/ip", 200, Berlin);
    QVERIFY(fetchBounded(QUrl(m_ipService.url("/ip")), QNetworkProxy::NoProxy, 5000, nullptr)
                .error.isEmpty());
    // Exactly one request is expected, so a hidden second try or a preliminary request would fail
    // here.
    QCOMPARE(m_ipService.requests().size(), 1);
    const LocalHttpServer::Request request = m_ipService.requests().constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("User-Agent"), QByteArray("TRElKBROWSER-1.0"));
}

void TestStartupEndpointCheck::fetchOfRefusedConnectionIsNetworkError()
{
    // Nothing listens on this port, so the connection is refused before any HTTP is spoken. The
    // expected text is built from Qt's own error number.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/ip").arg(LocalHttpServer::unusedPort()));
    const FetchResult fetched = fetchBounded(url, QNetworkProxy::NoProxy, 5000, nullptr);
    QCOMPARE(fetched.error,
             QStringLiteral("Network error %1.").arg(int(QNetworkReply::ConnectionRefusedError)));
}

void TestStartupEndpointCheck::cancellationAbortsRequestInFlight()
{
    m_ipService.setResponse("/ip", delayed(-1));
    Cancellation cancellation;
    // The timer fires only if events are processed in this thread, so fetchBounded() has to keep
    // an event loop running while it waits.
    QTimer::singleShot(200, &cancellation, &Cancellation::cancel);
    QElapsedTimer clock;
    clock.start();

    const FetchResult fetched =
        fetchBounded(QUrl(m_ipService.url("/ip")), QNetworkProxy::NoProxy, 60000, &cancellation);

    // Cancellation comes after 200 ms and the request's own timeout after 60 seconds. The
    // 30-second bound leaves room for a slow machine and still rules out that the timeout ended
    // the wait.
    QVERIFY2(clock.elapsed() < 30000, "the request was not aborted at once");
    QVERIFY(!fetched.error.isEmpty());
    QVERIFY(cancellation.isCancelled());
}

void TestStartupEndpointCheck::cancelledBeforehandSendsNothing()
{
    m_ipService.setResponse("/ip", 200, Berlin);
    Cancellation cancellation;
    QSignalSpy spy(&cancellation, &Cancellation::cancelled);
    // Cancelling twice must emit the signal once, so that listeners do not react a second time.
    cancellation.cancel();
    cancellation.cancel();
    QCOMPARE(spy.size(), 1);

    const FetchResult fetched =
        fetchBounded(QUrl(m_ipService.url("/ip")), QNetworkProxy::NoProxy, 5000, &cancellation);
    QCOMPARE(fetched.error, QStringLiteral("Cancelled"));
    // The full check has to notice the earlier cancellation too, before it asks for the document.
    const Result result = checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, TotalTimeoutMs,
                                         false, &cancellation);
    QVERIFY(!result.succeeded());
    QCOMPARE(m_ipService.requests().size() + m_document.requests().size(), 0);
}

void TestStartupEndpointCheck::serviceUrls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << QUrl("https://ip.example.test/json") << true;
    QTest::newRow("http") << QUrl("http://127.0.0.1:8080/") << true;
    QTest::newRow("ftp") << QUrl("ftp://ip.example.test/") << false;
    // QUrl turns the scheme into lower case while parsing, so a comparison with "https" still
    // matches.
    QTest::newRow("upper-case scheme normalised") << QUrl("HTTPS://ip.example.test/") << true;
    // The scheme is accepted but the host is empty, so the scheme alone does not decide.
    QTest::newRow("no host") << QUrl("https:///path") << false;
    QTest::newRow("relative") << QUrl("/domain_info.json") << false;
    QTest::newRow("empty") << QUrl() << false;
    QTest::newRow("file") << QUrl("file:///etc/passwd") << false;
}

void TestStartupEndpointCheck::serviceUrls()
{
    QFETCH(QUrl, url);
    QFETCH(bool, accepted);
    QCOMPARE(isServiceUrl(url), accepted);
}

void TestStartupEndpointCheck::locationData_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("IPv4 and country") << Berlin << true;
    // The country code may be in lower case, and both address families count.
    QTest::newRow("IPv6") << QByteArray(R"({"ip":"2001:db8::7","ciso2":"nl"})") << true;
    QTest::newRow("not an address")
        << QByteArray(R"({"ip":"<script>alert(1)</script>","ciso2":"DE"})") << false;
    // The address is not trimmed: one leading blank makes it invalid.
    QTest::newRow("address with blanks") << QByteArray(R"({"ip":" 198.51.100.7","ciso2":"DE"})")
                                         << false;
    QTest::newRow("long text") << QByteArray(R"({"ip":")" + QByteArray(2000, '1') + R"(","ciso2":"DE"})")
                               << false;
    // The scope suffix "%eth0" names an interface of one machine, and the rule refuses such an
    // address.
    QTest::newRow("scoped address") << QByteArray(R"({"ip":"fe80::1%eth0","ciso2":"DE"})") << false;
    QTest::newRow("three-letter country") << QByteArray(R"({"ip":"198.51.100.7","ciso2":"DEU"})")
                                          << false;
    // The length of two is right, but the characters have to be letters.
    QTest::newRow("digits as country") << QByteArray(R"({"ip":"198.51.100.7","ciso2":"49"})")
                                       << false;
    QTest::newRow("number as address") << QByteArray(R"({"ip":3325256711,"ciso2":"DE"})") << false;
    QTest::newRow("no country") << QByteArray(R"({"ip":"198.51.100.7"})") << false;
}

void TestStartupEndpointCheck::locationData()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, accepted);
    QCOMPARE(isLocationData(QJsonDocument::fromJson(answer).object()), accepted);
}

void TestStartupEndpointCheck::documentFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // True where the parsed document stays in the result despite the error, so a caller can tell
    // an unusable document from one that merely names no service.
    QTest::addColumn<bool>("documentKept");
    QTest::newRow("not found") << 404 << QByteArray("no")
                               << "Could not load startup configuration from 127.0.0.1: "
                                  "HTTP error 404."
                               << false;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                              << "The startup configuration service returned invalid JSON."
                              << false;
    // Valid JSON is not enough: the top level has to be an object, and an array gets the same
    // message as broken text.
    QTest::newRow("array") << 200 << QByteArray("[1,2]")
                           << "The startup configuration service returned invalid JSON." << false;
    // A single address is not taken in place of a list. The document itself was parsed, so it is
    // kept.
    QTest::newRow("ip is a string") << 200 << QByteArray(R"({"ip":"https://ip.test/"})")
                                    << "The startup configuration has no IP service addresses."
                                    << true;
    QTest::newRow("ip is empty") << 200 << QByteArray(R"({"ip":[]})")
                                 << "The startup configuration has no IP service addresses."
                                 << true;
}

void TestStartupEndpointCheck::documentFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(bool, documentKept);
    m_document.setResponse(DocumentTarget, status, body);

    const Result result =
        checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, TotalTimeoutMs, false, nullptr);

    QCOMPARE(result.error, error);
    QVERIFY(!result.succeeded());
    // Checks the difference between a document that failed to load or parse and one that was read
    // but lacks addresses.
    QCOMPARE(result.configuration.isObject(), documentKept);
}

void TestStartupEndpointCheck::invalidIpServiceStopsBeforeAnyIsContacted_data()
{
    QTest::addColumn<QJsonValue>("invalid");
    QTest::newRow("ftp") << QJsonValue("ftp://ip.example.test/");
    QTest::newRow("number") << QJsonValue(42);
    // The scheme is allowed but no host follows it.
    QTest::newRow("no host") << QJsonValue("https://");
}

void TestStartupEndpointCheck::invalidIpServiceStopsBeforeAnyIsContacted()
{
    QFETCH(QJsonValue, invalid);
    m_ipService.setResponse("/ip", 200, Berlin);
    // The invalid entry stands between two good ones. If entries were checked only when their turn
    // came, the first service would already have been contacted.
    serveDocumentNaming({m_ipService.url("/ip"), invalid, m_ipService.url("/ip")});

    const Result result =
        checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, TotalTimeoutMs, false, nullptr);

    QCOMPARE(result.error,
             QStringLiteral("The startup configuration contains an invalid IP service address."));
    QVERIFY(m_ipService.requests().isEmpty());
}

void TestStartupEndpointCheck::failingIpServiceFallsToNext_data()
{
    QTest::addColumn<LocalHttpServer::Response>("first");
    // The check still has to reach the second service, so the wait for one service must end before
    // the total budget is spent.
    QTest::newRow("times out") << delayed(-1);
    QTest::newRow("not an object") << LocalHttpServer::Response{200, {}, "[\"DE\"]"};
    QTest::newRow("invalid address")
        << LocalHttpServer::Response{200, {}, R"({"ip":"unknown","ciso2":"DE"})"};
    QTest::newRow("three-letter country")
        << LocalHttpServer::Response{200, {}, R"({"ip":"198.51.100.9","ciso2":"DEU"})"};
    // The body is valid location data, yet the status 500 has to outweigh it.
    QTest::newRow("server error") << LocalHttpServer::Response{500, {}, Berlin};
}

void TestStartupEndpointCheck::failingIpServiceFallsToNext()
{
    QFETCH(LocalHttpServer::Response, first);
    m_ipService.setResponse("/ip", first);
    m_secondIpService.setResponse("/ip", 200, Berlin);
    serveDocumentNaming({m_ipService.url("/ip"), m_secondIpService.url("/ip")});

    const Result result =
        checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, TotalTimeoutMs, false, nullptr);

    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(result.location.value("ciso2").toString(), QStringLiteral("DE"));
    QCOMPARE(result.location.value("ip").toString(), QStringLiteral("198.51.100.7"));
    // One request each: a failing service is not tried again, and the next one is asked just once.
    QCOMPARE(m_ipService.requests().size(), 1);
    QCOMPARE(m_secondIpService.requests().size(), 1);
}

void TestStartupEndpointCheck::lastFailureNamesLastHost()
{
    m_ipService.setResponse("/ip", 200, Berlin);
    // An empty country code makes the location invalid although the address is good.
    m_secondIpService.setResponse("/ip", 200, R"({"ip":"198.51.100.7","ciso2":""})");
    serveDocumentNaming({m_ipService.url("/missing"),
                         m_secondIpService.url("/ip", QStringLiteral("localhost"))});

    const Result result =
        checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, TotalTimeoutMs, false, nullptr);

    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Could not contact IP service localhost: "
                                          "The IP service returned invalid location data."));
    // A failure at the IP services does not discard the document that was already read.
    QVERIFY(result.configuration.isObject());
}

// The route's proxy is a server of the test's own: the IP service's own server
// must see nothing, the document server must see the direct request.
void TestStartupEndpointCheck::documentGoesDirectAndIpServiceThroughRoute()
{
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    const QString ipUrl = m_ipService.url("/ip");
    // The proxy is asked for the absolute URL. Its French answer appears nowhere else in this
    // test, so the country in the result identifies the proxy as the source.
    proxy.setResponse(ipUrl.toLatin1(), 200, R"({"ip":"203.0.113.5","ciso2":"FR"})");
    serveDocumentNaming({ipUrl});
    const QNetworkProxy route(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port());

    const Result result = checkEndpoints(documentUrl(), route, TotalTimeoutMs, false, nullptr);

    QVERIFY2(result.succeeded(), qPrintable(result.error));
    QCOMPARE(result.location.value("ciso2").toString(), QStringLiteral("FR"));
    // The document server saw the request itself, while the proxy saw one request only, the one
    // for the IP service.
    QCOMPARE(m_document.requests().size(), 1);
    QVERIFY(m_ipService.requests().isEmpty());
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().constFirst().target, ipUrl.toLatin1());
}

void TestStartupEndpointCheck::exhaustedBudgetTimesOut()
{
    // With a budget of 0 ms the check has to give up before its first request.
    QCOMPARE(checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, 0, false, nullptr).error,
             QStringLiteral("The startup connection check timed out."));
    QVERIFY(m_document.requests().isEmpty());

    // The first service takes the whole budget; the second is not asked.
    m_ipService.setResponse("/ip", delayed(-1));
    // This service would succeed if asked, so a check that ignored the spent budget would return a
    // good result and fail the test.
    m_secondIpService.setResponse("/ip", 200, Berlin);
    serveDocumentNaming({m_ipService.url("/ip"), m_secondIpService.url("/ip")});
    const Result result =
        checkEndpoints(documentUrl(), QNetworkProxy::NoProxy, 1500, false, nullptr);
    QVERIFY(!result.ok);
    QVERIFY(m_secondIpService.requests().isEmpty());
    // Either limit may be noticed first, that of the request or that of the whole check, so both
    // messages are accepted.
    QVERIFY2(result.error == QStringLiteral("The startup connection check timed out.")
                 || result.error.endsWith(QStringLiteral("The request timed out.")),
             qPrintable(result.error));
}

void TestStartupEndpointCheck::retryRunsUntilSuccessOrRefusal()
{
    Result failure;
    failure.error = QStringLiteral("down");
    Result success;
    // The success is put together by hand with an object as configuration and ok set; no server
    // takes part in this test.
    success.configuration = QJsonDocument(QJsonObject{{"ip", QJsonArray{}}});
    success.ok = true;

    // Each run takes one outcome from the front: two failures, then the success. A further run
    // would find the list empty, so the loop has to stop at the first success.
    QList<Result> outcomes{failure, failure, success};
    QStringList shown;
    const std::optional<Result> retried = runWithRetry(
        [&outcomes] { return outcomes.takeFirst(); },
        [&shown](const QString &error) {
            // Returning true asks for another attempt. The callback sees the two failures but not
            // the success.
            shown.append(error);
            return true;
        });
    QVERIFY(retried && retried->succeeded());
    QCOMPARE(shown, (QStringList{"down", "down"}));

    int attempts = 0;
    const std::optional<Result> abandoned = runWithRetry(
        [&attempts, &failure] {
            ++attempts;
            // The callback agrees after attempts 1 and 2 and refuses after attempt 3. The loop
            // then returns no result at all, not the last failure.
            return failure;
        },
        [&attempts](const QString &) { return attempts < 3; });
    QVERIFY(!abandoned);
    QCOMPARE(attempts, 3);
}

// The case manager's document is judged as a fetched one; only online are
// its IP services asked, and nothing else is fetched.
void TestStartupEndpointCheck::handedDocument_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("ip");
    // Without addresses this document is good enough offline, but online it leads to the same
    // error as a fetched one.
    const QByteArray seed = R"({"app_title": "Sablonet", "ip": []})";
    const QString invalid = QStringLiteral("The case manager's startup configuration is invalid JSON.");
    QTest::newRow("offline seed") << seed << "0" << QString() << "Not reachable";
    // "named" is a marker that the test replaces with a document naming the IP service. The real
    // address cannot stand here, because QTest calls this function before init(), when the server
    // may not have a port yet.
    QTest::newRow("offline with an IP service") << QByteArray("named") << "" << QString()
                                                << "Not reachable";
    QTest::newRow("online") << QByteArray("named") << "1" << QString() << "198.51.100.7";
    QTest::newRow("online without IP services")
        << seed << "1" << "The startup configuration has no IP service addresses." << "";
    // Being offline does not excuse a broken document; it is parsed in both modes.
    QTest::newRow("not JSON") << QByteArray("{\"ip\": [") << "0" << invalid << "";
    QTest::newRow("an array") << QByteArray("[]") << "1" << invalid << "";
    // The JSON is well formed, but the letters alone fill the limit and the surrounding text
    // exceeds it. An oversized file is reported with the same message as invalid JSON.
    QTest::newRow("beyond the size limit")
        << QByteArray("{\"app_title\": \"") + QByteArray(ResponseSizeLimit, 'a') + "\"}" << "0"
        << invalid << "";
    // Empty content means that no file is written, although the environment still names its path.
    // The end of the message is the system's text for a missing file.
    QTest::newRow("missing file") << QByteArray() << "0"
                                  << "The case manager's startup configuration cannot be read: "
                                     "No such file or directory"
                                  << "";
}

void TestStartupEndpointCheck::handedDocument()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, online);
    QFETCH(QString, error);
    QFETCH(QString, ip);
    m_ipService.setResponse("/ip", 200, Berlin);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("domain_info.json"));
    if (!content.isEmpty())
        QVERIFY(putFile(path, content == "named" ? documentNaming({m_ipService.url("/ip")}) : content));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("SABLONET_STARTUP_DOCUMENT"), path);
    environment.insert(QStringLiteral("SABLONET_ONLINE"), online);
    const HandedStartupDocument handed = HandedStartupDocument::read(environment);
    // A document counts as handed over once its path is given, even if it turns out to be
    // unreadable. The error appears only in the check's result.
    QVERIFY(handed.handed);
    // Requests are allowed for the exact text "1".
    QCOMPARE(handed.allowsRequests(), online == QLatin1String("1"));

    const Result result = checkHandedDocument(handed, QNetworkProxy::NoProxy, TotalTimeoutMs,
                                              false, nullptr);
    QCOMPARE(result.error, error);
    QCOMPARE(result.succeeded(), error.isEmpty());
    QCOMPARE(result.location.value("ip").toString(), ip);
    // The service's address appears only in the row that may ask it, where one request is
    // expected. Every other row has to leave the service alone, including the offline one whose
    // document names it.
    QCOMPARE(m_ipService.requests().size(), ip == QLatin1String("198.51.100.7") ? 1 : 0);
    // The handed document takes the place of the fetched one, so the document server is not asked
    // even when online.
    QCOMPARE(m_document.requests().size(), 0);
}

QTEST_GUILESS_MAIN(TestStartupEndpointCheck)
#include "tst_startupendpointcheck.moc"

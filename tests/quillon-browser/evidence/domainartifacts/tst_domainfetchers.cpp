#include "evidence/domainartifacts/domainartifactcache.h"
#include "evidence/domainartifacts/domainfetchers.h"
#include "evidence/domainartifacts/domainkey.h"

#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "testfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <functional>

Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// The site answers on port 80 of an address of its own; nothing listens on
// the refused one.
const QHostAddress SiteAddress(QStringLiteral("127.0.0.11"));
const QHostAddress RefusedAddress(QStringLiteral("127.0.0.12"));
const QHostAddress GarbageAddress(QStringLiteral("127.0.0.13"));
const QString Page = QStringLiteral("http://127.0.0.11/some/page.html?q=1");
const QString Token = QStringLiteral("whois-token-3");
constexpr qint64 Bound = 52428800;

using Fetch = std::function<DomainFetch(const QString &)>;

Fetch fetcherOf(const QString &file)
{
    return file == QLatin1String("/robots.txt") ? Fetch(fetchRobotsTxt) : Fetch(fetchSitemapXml);
}

// Answers every connection with bytes that are not HTTP, then hangs up.
class GarbageServer : public QTcpServer
{
public:
    GarbageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->write("SSH-2.0-not-a-web-server\r\n\r\n");
                socket->disconnectFromHost();
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

} // namespace

// The robots, sitemap and WHOIS fetchers against servers of the test's own:
// which answers are documents, and the labelled account of every other
// outcome; then the cache with the real fetcher.
class TestDomainFetchers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void requestGoesToSchemeAndHost_data();
    void requestGoesToSchemeAndHost();
    void redirectIsFollowed();
    void timeOutAfterOneSecond();
    void refusedConnection();
    void notHttp();
    void noWebOrigin_data();
    void noWebOrigin();
    void throughTheApplicationProxy_data();
    void throughTheApplicationProxy();
    void onAPoolThread_data();
    void onAPoolThread();
    void whois_data();
    void whois();
    void whoisWithoutDomain();
    void labelledThenCachedThroughTheCache();

private:
    LocalHttpServer m_site;
    LocalHttpServer m_whois;
    GarbageServer m_garbage;
    QNetworkProxy m_proxy;
};

void TestDomainFetchers::initTestCase()
{
    QVERIFY2(m_site.listen(SiteAddress, 80), "port 80 of 127.0.0.11 is taken");
    QVERIFY(m_garbage.listen(GarbageAddress, 80));
    QVERIFY(m_whois.listen());
}

void TestDomainFetchers::init()
{
    m_site.clearRequests();
    m_site.clearSentResponses();
    m_whois.clearRequests();
    m_proxy = QNetworkProxy::applicationProxy();
    SystemVars::GetInstance()->whoisPage = m_whois.url(QStringLiteral("/whois"));
}

void TestDomainFetchers::cleanup()
{
    QNetworkProxy::setApplicationProxy(m_proxy);
}

void TestDomainFetchers::answers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QByteArray>("bytes"); // expected; %1 in it is the request's URL

    LocalHttpServer::Response ok;
    ok.body = QByteArray("User-agent: *\r\nDisallow: /private\n\0\xff", 36);
    QTest::newRow("200") << "/robots.txt" << ok << true << ok.body;
    QTest::newRow("200 sitemap") << "/sitemap.xml" << ok << true << ok.body;
    QTest::newRow("200 empty") << "/robots.txt" << LocalHttpServer::Response() << true
                               << QByteArray();
    LocalHttpServer::Response missing;
    missing.status = 404;
    missing.body = "<h1>no robots here</h1>";
    QTest::newRow("404") << "/robots.txt" << missing << false
                         << QByteArray("HTTP status 404 Not Found for %1; the bytes the server "
                                       "sent follow this line.\n<h1>no robots here</h1>");
    LocalHttpServer::Response broken;
    broken.status = 500;
    QTest::newRow("500 without body") << "/sitemap.xml" << broken << false
                                      << QByteArray("HTTP status 500 Internal Server Error for "
                                                    "%1; the bytes the server sent follow this "
                                                    "line.\n");
    LocalHttpServer::Response closed;
    closed.closeWithoutAnswer = true;
    QTest::newRow("closed without answer")
        << "/robots.txt" << closed << false
        << QByteArray("No document: the request for %1 failed: RemoteHostClosedError (");
    QTest::newRow("over the bound")
        << "/robots.txt" << LocalHttpServer::Response::generated(Bound + 1) << false
        << QByteArray("No document: the answer for %1 is larger than 52428800 bytes.\n");
}

// A row whose expected bytes end in "(" gives the start of a network error
// statement, whose error text is Qt's.
void TestDomainFetchers::answers()
{
    QFETCH(QString, file);
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(bool, document);
    QFETCH(QByteArray, bytes);
    m_site.setResponse(file.toUtf8(), response);
    const QString url = "http://127.0.0.11" + file;
    const DomainFetch fetched = fetcherOf(file)(Page);
    QCOMPARE(fetched.document, document);
    // Qt asks once more when the first connection closes without an answer.
    QVERIFY(!m_site.requests().isEmpty());
    const QByteArray expected = QByteArray(bytes).replace("%1", url.toUtf8());
    if (expected.endsWith('(')) {
        QVERIFY2(fetched.bytes.startsWith(expected) && fetched.bytes.endsWith(").\n"),
                 fetched.bytes.constData());
    } else {
        QCOMPARE(fetched.bytes, expected);
    }
}

void TestDomainFetchers::requestGoesToSchemeAndHost_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("page with query") << Page;
    QTest::newRow("port, user and path dropped") << "http://user:secret@127.0.0.11:8080/a/b#c";
    QTest::newRow("capital scheme") << "HTTP://127.0.0.11/";
    QTest::newRow("blob of a web page") << "blob:http://127.0.0.11/8d1c-uuid";
}

void TestDomainFetchers::requestGoesToSchemeAndHost()
{
    QFETCH(QString, page);
    m_site.setResponse("/robots.txt", 200, "robots");
    const DomainFetch fetched = fetchRobotsTxt(page);
    QVERIFY(fetched.document);
    QCOMPARE(fetched.bytes, QByteArray("robots"));
    const QList<LocalHttpServer::Request> requests = m_site.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().target, QByteArray("/robots.txt"));
    QCOMPARE(requests.first().header("Host"), QByteArray("127.0.0.11"));
    QVERIFY(!requests.first().hasHeader("Authorization"));
}

// A site that moved its file answers with the document at the new place.
void TestDomainFetchers::redirectIsFollowed()
{
    m_site.setRedirect("/robots.txt", QStringLiteral("http://127.0.0.11/moved/robots.txt"), 301);
    m_site.setResponse("/moved/robots.txt", 200, "moved robots");
    const DomainFetch fetched = fetchRobotsTxt(Page);
    QVERIFY(fetched.document);
    QCOMPARE(fetched.bytes, QByteArray("moved robots"));
    QCOMPARE(m_site.requests().size(), 2);
}

void TestDomainFetchers::timeOutAfterOneSecond()
{
    LocalHttpServer::Response slow;
    slow.delayMs = 4000;
    slow.body = "late";
    m_site.setResponse("/robots.txt", slow);
    QElapsedTimer timer;
    timer.start();
    const DomainFetch fetched = fetchRobotsTxt(Page);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(!fetched.document);
    QCOMPARE(fetched.bytes, QByteArray("No document: the request for http://127.0.0.11/robots.txt "
                                       "got no complete answer within 1000 ms.\n"));
    QVERIFY2(elapsed >= 950 && elapsed < 3000, qPrintable(QString::number(elapsed)));
}

void TestDomainFetchers::refusedConnection()
{
    const DomainFetch fetched = fetchSitemapXml("http://127.0.0.12/page");
    QVERIFY(!fetched.document);
    QCOMPARE(fetched.bytes, QByteArray("No document: the request for http://127.0.0.12/sitemap.xml "
                                       "failed: ConnectionRefusedError (Connection refused).\n"));
}

void TestDomainFetchers::notHttp()
{
    const DomainFetch fetched = fetchRobotsTxt("http://127.0.0.13/");
    QVERIFY(!fetched.document);
    const QByteArray start = "No document: the request for http://127.0.0.13/robots.txt failed: ";
    QVERIFY2(fetched.bytes.startsWith(start) && fetched.bytes.endsWith(").\n"),
             fetched.bytes.constData());
    QVERIFY(!fetched.bytes.contains("SSH-2.0"));
}

void TestDomainFetchers::noWebOrigin_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("local file") << "file:///etc/passwd" << "file";
    QTest::newRow("data") << "data:text/html,<p>127.0.0.11</p>" << "data";
    QTest::newRow("qrc") << "qrc:/x" << "qrc";
    QTest::newRow("about") << "about:blank" << "about";
    QTest::newRow("blob of no web page") << "blob:null/5e0a" << "blob";
    QTest::newRow("ftp") << "ftp://127.0.0.11/" << "ftp";
}

void TestDomainFetchers::noWebOrigin()
{
    QFETCH(QString, page);
    QFETCH(QString, scheme);
    for (const Fetch &fetch : {Fetch(fetchRobotsTxt), Fetch(fetchSitemapXml)}) {
        const DomainFetch fetched = fetch(page);
        QVERIFY(!fetched.document);
        QCOMPARE(QString::fromUtf8(fetched.bytes),
                 QStringLiteral("No document: the captured page has no web origin (scheme "
                                "\"%1\"), so nothing was fetched.\n")
                     .arg(scheme));
    }
    QVERIFY(m_site.requests().isEmpty());
}

void TestDomainFetchers::throughTheApplicationProxy_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("robots") << "/robots.txt";
    QTest::newRow("sitemap") << "/sitemap.xml";
}

// A name that is not loopback would leave the machine without the proxy.
void TestDomainFetchers::throughTheApplicationProxy()
{
    QFETCH(QString, file);
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    const QByteArray absolute = "http://site.test" + file.toUtf8();
    proxy.setResponse(absolute, 200, "via the proxy");
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    const DomainFetch fetched = fetcherOf(file)("http://site.test:8443/page?x=1");
    QVERIFY(fetched.document);
    QCOMPARE(fetched.bytes, QByteArray("via the proxy"));
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(proxy.requests().first().target, absolute);
}

void TestDomainFetchers::onAPoolThread_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("document");
    QTest::newRow("document") << 0 << true;
    QTest::newRow("time-out") << 3000 << false;
}

// The finalisation calls the fetchers on a pool thread that has no event loop
// of its own; this thread keeps serving the site meanwhile.
void TestDomainFetchers::onAPoolThread()
{
    QFETCH(int, delayMs);
    QFETCH(bool, document);
    LocalHttpServer::Response response;
    response.delayMs = delayMs;
    response.body = "pooled";
    m_site.setResponse("/sitemap.xml", response);
    std::atomic_bool done = false;
    DomainFetch fetched;
    QThreadPool pool;
    pool.start([&fetched, &done] {
        fetched = fetchSitemapXml(Page);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(pool.waitForDone(10000));
    QCOMPARE(fetched.document, document);
    if (document)
        QCOMPARE(fetched.bytes, QByteArray("pooled"));
    else
        QVERIFY(fetched.bytes.endsWith("got no complete answer within 1000 ms.\n"));
}

void TestDomainFetchers::whois_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QByteArray>("bytes"); // expected; ending in ": " the start only
    QTest::newRow("record") << true << 200
                            << QByteArray("Domain Name: EXAMPLE.COM\\r\\nRegistrant: Zo\xc3\xab"
                                          "\\nLine\\\\r end\\r")
                            << true
                            << QByteArray("Domain Name: EXAMPLE.COM\nRegistrant: Zo\xc3\xab\n"
                                          "Line\\ end");
    QTest::newRow("error status") << true << 500 << QByteArray("server trouble") << false
                                  << QByteArray("No WHOIS record: WHOIS request failed: ");
    QTest::newRow("refused") << false << 200 << QByteArray() << false
                             << QByteArray("No WHOIS record: WHOIS request failed: ");
}

void TestDomainFetchers::whois()
{
    QFETCH(bool, listening);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, document);
    QFETCH(QByteArray, bytes);
    m_whois.setResponse("/whois?domain=example.com", status, body);
    if (!listening) {
        SystemVars::GetInstance()->whoisPage =
            QStringLiteral("http://127.0.0.1:%1/whois").arg(LocalHttpServer::unusedPort());
    }
    const DomainFetch fetched = fetchWhoisRecord(QStringLiteral("www.example.com"), Token);
    QCOMPARE(fetched.document, document);
    if (bytes.endsWith(": ")) {
        QVERIFY2(fetched.bytes.startsWith(bytes) && fetched.bytes.endsWith(".\n"),
                 fetched.bytes.constData());
    } else {
        QCOMPARE(fetched.bytes, bytes);
    }
    // An error answer is never taken for the record.
    if (!document && !body.isEmpty())
        QVERIFY(!fetched.bytes.contains(body));
    if (listening) {
        QCOMPARE(m_whois.requests().size(), 1);
        QCOMPARE(m_whois.requests().first().header("Authorization"), "Bearer " + Token.toUtf8());
    }
}

void TestDomainFetchers::whoisWithoutDomain()
{
    const DomainFetch fetched = fetchWhoisRecord(QString(), Token);
    QVERIFY(!fetched.document);
    QCOMPARE(fetched.bytes, QByteArray("No WHOIS record: the captured page has no domain.\n"));
    SystemVars::GetInstance()->whoisPage = QStringLiteral("http://site.test/whois");
    const DomainFetch insecure = fetchWhoisRecord(QStringLiteral("example.com"), Token);
    QCOMPARE(insecure.bytes,
             QByteArray("No WHOIS record: insecure WHOIS service address refused.\n"));
    QVERIFY(m_whois.requests().isEmpty());
}

// The error answer goes into the first evidence only; once the site answers,
// its document is cached and every later capture reuses it.
void TestDomainFetchers::labelledThenCachedThroughTheCache()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && QDir().mkpath(dir.filePath("Evidences")));
    LocalHttpServer::Response missing;
    missing.status = 404;
    missing.body = "not yet";
    LocalHttpServer::Response ok;
    ok.body = "User-agent: *\n";
    m_site.setResponses("/robots.txt", {missing, ok});
    const DomainFetcher fetcher = [] { return fetchRobotsTxt(Page); };
    const QString key = domainKeyOfUrl(Page);
    const auto obtain = [&](const QString &name) {
        return obtainDomainArtifact(dir.path(), key, "Robots.txt", dir.filePath(name), fetcher);
    };
    const QString cache = dir.filePath("temp/domain/127.0.0.11/Robots.txt");

    const DomainArtifactResult first = obtain("Evidences/Robots-1.txt");
    QVERIFY2(first.ok && first.labelled, qPrintable(first.error));
    QVERIFY(readFile(dir.filePath("Evidences/Robots-1.txt")).startsWith("HTTP status 404 "));
    QVERIFY(!QFileInfo::exists(cache));

    const DomainArtifactResult second = obtain("Evidences/Robots-2.txt");
    QVERIFY2(second.ok && !second.labelled && !second.reused, qPrintable(second.error));
    QCOMPARE(readFile(cache), ok.body);
    QCOMPARE(readFile(dir.filePath("Evidences/Robots-2.txt")), ok.body);

    const DomainArtifactResult third = obtain("Evidences/Robots-3.txt");
    QVERIFY(third.ok && third.reused);
    QCOMPARE(readFile(dir.filePath("Evidences/Robots-3.txt")), ok.body);
    QCOMPARE(m_site.requests().size(), 2);
}

QTEST_GUILESS_MAIN(TestDomainFetchers)
#include "tst_domainfetchers.moc"

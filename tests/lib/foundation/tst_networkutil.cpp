/*
 * Runs the network helpers against an HTTP server on the local machine, so no test needs a route
 * to the outside. The server is given an answer for a path, a helper makes the request, and the
 * test compares the body, the error, the log and the requests the server saw. The same server also
 * plays the proxy. Proxy and connectivity address are global to the process, which is why they are
 * put back after each test. Name server parsing is tested on files in a temporary folder.
 */
#include "foundation/networkutil.h"
#include "foundation/proxy.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using NetworkError = QNetworkReply::NetworkError;

class TestNetworkUtil : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getResponse_data();
    void getResponse();
    void getResponseFollowsRedirect();
    void getResponseRefused();
    void checkInternetConnection_data();
    void checkInternetConnection();
    void replyTimeoutMethods_data();
    void replyTimeoutMethods();
    void replyTimeoutIgnoresFinishedReply();
    void serviceDeadline();
    void getIPFromUrl_data();
    void getIPFromUrl();
    void setProxy_data();
    void setProxy();
    void proxyCarriesTraffic();
    void removeProxy();
    void getNetworkParams_data();
    void getNetworkParams();
    void getNetworkParamsUnreadable();

private:
    std::unique_ptr<LocalHttpServer> m_server;
    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and each data row, so the list of requests starts
// empty every time.
void TestNetworkUtil::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
}

// Runs after a failed test too, so a proxy or address set by one test cannot redirect the requests
// of the next.
void TestNetworkUtil::cleanup()
{
    m_server.reset();
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
    NetworkUtil::setConnectivityCheckUrl(NetworkUtil::DefaultConnectivityCheckUrl);
}

// A time-out of -1 means no limit, while 0 is a real limit that has already passed.
void TestNetworkUtil::getResponse_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("closeWithoutAnswer");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<NetworkError>("expectedError");
    QTest::newRow("answer") << 200 << 0 << false << -1 << QByteArray("hello")
                            << QNetworkReply::NoError;
    QTest::newRow("answer within time-out") << 200 << 0 << false << 5000 << QByteArray("hello")
                                            << QNetworkReply::NoError;
    // The answer comes after 1500 ms, and the call must sit through that.
    QTest::newRow("no time-out waits") << 200 << 1500 << false << -1 << QByteArray("hello")
                                       << QNetworkReply::NoError;
    // An HTTP error still hands over the body; the error value alone marks the failure.
    QTest::newRow("error body") << 404 << 0 << false << -1 << QByteArray("hello")
                                << QNetworkReply::ContentNotFoundError;
    QTest::newRow("server error") << 500 << 0 << false << -1 << QByteArray("hello")
                                  << QNetworkReply::InternalServerError;
    // Cancelled although the server answers without delay, and no body is returned.
    QTest::newRow("time-out 0") << 200 << 0 << false << 0 << QByteArray()
                                << QNetworkReply::OperationCanceledError;
    // The limit ends the call at about 300 ms, long before the answer is due at 5000 ms.
    QTest::newRow("time-out passes") << 200 << 5000 << false << 300 << QByteArray()
                                     << QNetworkReply::OperationCanceledError;
    // The peer hangs up well within the limit, so the error names the closed connection and not a
    // cancelled request.
    QTest::newRow("closed without answer") << 200 << 0 << true << 5000 << QByteArray()
                                           << QNetworkReply::RemoteHostClosedError;
}

void TestNetworkUtil::getResponse()
{
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, closeWithoutAnswer);
    QFETCH(int, timeoutMs);
    QFETCH(QByteArray, expectedBody);
    QFETCH(NetworkError, expectedError);
    LocalHttpServer::Response response;
    response.status = status;
    response.body = "hello";
    response.delayMs = delayMs;
    response.closeWithoutAnswer = closeWithoutAnswer;
    m_server->setResponse("/doc", response);
    // The warning names host and error but not the path. Qt Test fails the row if the message does
    // not come, so this also proves that failures are logged.
    if (expectedError != QNetworkReply::NoError) {
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Network request failed; host=127.0.0.1"
                                                      " networkError="
                                                      + NetworkUtil::errorName(expectedError)));
    }
    // Starts from a value that no row expects, so a call that leaves it untouched fails, also in
    // the rows that expect NoError.
    NetworkError error = QNetworkReply::UnknownNetworkError;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(NetworkUtil::GetResponse(m_server->url(QStringLiteral("/doc")), error, timeoutMs),
             expectedBody);
    QCOMPARE(error, expectedError);
    // Holds for the row with 300 against 5000: the call has to return before the answer would have
    // come.
    if (timeoutMs >= 0 && delayMs > timeoutMs)
        QVERIFY(clock.elapsed() < delayMs);
    // Without a limit the call must last at least as long as the server's delay, 1500 ms in the
    // longest row.
    if (timeoutMs < 0)
        QVERIFY(clock.elapsed() >= delayMs);
}

void TestNetworkUtil::getResponseFollowsRedirect()
{
    m_server->setRedirect("/old", m_server->url(QStringLiteral("/new")));
    m_server->setResponse("/new", 200, "moved here");
    NetworkError error = QNetworkReply::UnknownNetworkError;
    QCOMPARE(NetworkUtil::GetResponse(m_server->url(QStringLiteral("/old")), error),
             QByteArray("moved here"));
    QCOMPARE(error, QNetworkReply::NoError);
    const QList<LocalHttpServer::Request> requests = m_server->requests();
    // Exactly two: the old address and the one it points to, each asked for once.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).method, QByteArray("GET"));
    QCOMPARE(requests.at(1).target, QByteArray("/new"));
}

void TestNetworkUtil::getResponseRefused()
{
    // Nothing listens on this port, so the connection is refused at once and the 5000 ms limit
    // plays no part.
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    QTest::ignoreMessage(QtWarningMsg, "Network request failed; host=127.0.0.1 "
                                       "networkError=ConnectionRefusedError");
    // Starts from the opposite of the expected value, so the call must set it.
    NetworkError error = QNetworkReply::NoError;
    QCOMPARE(NetworkUtil::GetResponse(url, error, 5000), QByteArray());
    QCOMPARE(error, QNetworkReply::ConnectionRefusedError);
}

void TestNetworkUtil::checkInternetConnection_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("errorName");
    QTest::newRow("ok") << 200 << true << "NoError";
    // The result is not simply the lack of an error: 403 shows that a server was reached and
    // counts as connected, while 404 and 500 do not.
    QTest::newRow("forbidden still proves the route") << 403 << true << "ContentAccessDenied";
    QTest::newRow("not found") << 404 << false << "ContentNotFoundError";
    QTest::newRow("server error") << 500 << false << "InternalServerError";
    // Status 0 is no HTTP status; it tells the test to use a port without a server.
    QTest::newRow("refused") << 0 << false << "ConnectionRefusedError";
}

void TestNetworkUtil::checkInternetConnection()
{
    QFETCH(int, status);
    QFETCH(bool, connected);
    QFETCH(QString, errorName);
    if (status == 0) {
        NetworkUtil::setConnectivityCheckUrl(
            QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort()));
    } else {
        m_server->setResponse("/", status, "page");
        NetworkUtil::setConnectivityCheckUrl(m_server->url());
    }
    // The error name goes to the debug log on success as well, there as NoError.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Check connection ") + errorName));
    QCOMPARE(NetworkUtil::CheckInternetConnection(), connected);
    if (status != 0) {
        // One plain GET and no second try, also when the answer is an error.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
        QCOMPARE(m_server->requests().first().target, QByteArray("/"));
    }
}

void TestNetworkUtil::replyTimeoutMethods_data()
{
    QTest::addColumn<ReplyTimeout::HandleMethod>("method");
    QTest::newRow("abort") << ReplyTimeout::Abort;
    QTest::newRow("close") << ReplyTimeout::Close;
}

// Both ways of ending a late reply must look the same from outside: one timedout signal, the reply
// finished, and the error of a cancelled operation.
void TestNetworkUtil::replyTimeoutMethods()
{
    QFETCH(ReplyTimeout::HandleMethod, method);
    LocalHttpServer::Response silent;
    // The server has to stay silent for the whole test, so that nothing but the time-out can
    // finish the reply.
    silent.delayMs = -1;
    m_server->setResponse("/slow", silent);
    QNetworkAccessManager manager;
    // Declared after the manager and so destroyed before it, which keeps the manager from deleting
    // the reply a second time.
    const std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(m_server->url(QStringLiteral("/slow"))))));
    // The reply becomes the parent and owns the object, so there is no delete here.
    auto *timeout = new ReplyTimeout(reply.get(), 100, method);
    QCOMPARE(timeout->parent(), reply.get());
    // Both spies are connected before the event loop runs, so neither signal can be missed.
    QSignalSpy timedOut(timeout, &ReplyTimeout::timedout);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(timedOut.size(), 1);
    QVERIFY(timeout->timedOut());
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
}

void TestNetworkUtil::replyTimeoutIgnoresFinishedReply()
{
    m_server->setResponse("/fast", 200, "quick");
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(m_server->url(QStringLiteral("/fast"))))));
    // QPointer turns null when the object is deleted, which the last check relies on.
    QPointer<ReplyTimeout> timeout = new ReplyTimeout(reply.get(), 300);
    QSignalSpy timedOut(timeout.data(), &ReplyTimeout::timedout);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    // The limit was 300 ms from the start; 500 ms more after the reply has finished takes the test
    // past it, so a timer still running would show up.
    QTest::qWait(500);
    QCOMPARE(timedOut.size(), 0);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("quick"));
    QVERIFY(timeout.isNull()); // gone with the reply's finished signal
}

// Two requests run side by side under the same 200 ms limit, and just the silent one may be
// cancelled, logged and marked.
void TestNetworkUtil::serviceDeadline()
{
    LocalHttpServer::Response silent;
    silent.delayMs = -1;
    m_server->setResponse("/service", silent);
    m_server->setResponse("/quick", 200, "fine");
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> late(
        manager.get(QNetworkRequest(QUrl(m_server->url(QStringLiteral("/service"))))));
    const std::unique_ptr<QNetworkReply> quick(
        manager.get(QNetworkRequest(QUrl(m_server->url(QStringLiteral("/quick"))))));
    NetworkUtil::armServiceDeadline(late.get(), QStringLiteral("Probe"), 200);
    NetworkUtil::armServiceDeadline(quick.get(), QStringLiteral("Probe"), 200);
    // Expected once, for the late reply; the quick one must not produce it.
    QTest::ignoreMessage(QtWarningMsg, "Probe request timed out after 200 ms");
    NetworkUtil::waitForFinished(late.get());
    // The wait above already ran the event loop for both replies, so this one has probably
    // finished by now; the wait must return for such a reply and not hang for a signal that has
    // passed.
    NetworkUtil::waitForFinished(quick.get());
    QCOMPARE(late->error(), QNetworkReply::OperationCanceledError);
    // A cancelled reply has the same error code whatever cancelled it, so this property is what
    // tells a passed deadline from other causes. It holds the same text as the log.
    QCOMPARE(late->property(NetworkUtil::ServiceDeadlineErrorProperty).toString(),
             QStringLiteral("Probe request timed out after 200 ms"));
    QCOMPARE(quick->error(), QNetworkReply::NoError);
    // Not set at all for a reply in time, so its mere presence can be tested.
    QVERIFY(!quick->property(NetworkUtil::ServiceDeadlineErrorProperty).isValid());
}

void TestNetworkUtil::getIPFromUrl_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4 with port") << QUrl("http://127.0.0.1:8080/path?q=1") << "127.0.0.1";
    // The brackets belong to the URL and are not part of the address.
    QTest::newRow("IPv6") << QUrl("https://[::1]/") << "::1";
    // A URL without a host gives an empty string and not an error.
    QTest::newRow("no host") << QUrl("file:///tmp/evidence.html") << "";
    QTest::newRow("empty") << QUrl() << "";
}

void TestNetworkUtil::getIPFromUrl()
{
    QFETCH(QUrl, url);
    QFETCH(QString, address);
    QCOMPARE(NetworkUtil::GetIPFromUrl(url), address);
}

void TestNetworkUtil::setProxy_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<quint16>("installedPort");
    QTest::addColumn<QNetworkProxy::ProxyType>("installedType");
    // Rows that install nothing leave the application proxy as it was.
    QTest::newRow("enabled socks") << true << false << "SOCKS" << "1080" << true << quint16(1080)
                                   << QNetworkProxy::Socks5Proxy;
    QTest::newRow("enabled http") << true << false << "HTTP" << "3128" << true << quint16(3128)
                                  << QNetworkProxy::HttpProxy;
    // Nothing is installed here, so the last two columns describe the state that cleanup leaves:
    // port 0 and no proxy.
    QTest::newRow("disabled, not forced") << false << false << "HTTP" << "3128" << false
                                          << quint16(0) << QNetworkProxy::NoProxy;
    // Force outranks the enabled flag.
    QTest::newRow("disabled, forced") << false << true << "HTTP" << "3128" << true
                                      << quint16(3128) << QNetworkProxy::HttpProxy;
    // Text that is no number becomes port 0, and the proxy is installed all the same.
    QTest::newRow("port not a number") << true << false << "SOCKS" << "abc" << true << quint16(0)
                                       << QNetworkProxy::Socks5Proxy;
    // 70000 is above 65535 and becomes 0; cutting it to 16 bits would give 4464.
    QTest::newRow("port out of range") << true << false << "SOCKS" << "70000" << true
                                       << quint16(0) << QNetworkProxy::Socks5Proxy;
}

void TestNetworkUtil::setProxy()
{
    QFETCH(bool, enabled);
    QFETCH(bool, force);
    QFETCH(QString, type);
    QFETCH(QString, port);
    QFETCH(bool, installed);
    QFETCH(quint16, installedPort);
    QFETCH(QNetworkProxy::ProxyType, installedType);
    // An unusual text, so that a match in the log can come from nothing but this password.
    const QString secret = QStringLiteral("s3cret-proxy-pass");
    Proxy proxy(QStringLiteral("10.1.2.3"), port);
    proxy.setEnabled(enabled);
    proxy.setType(type);
    proxy.setUserName(QStringLiteral("investigator"));
    proxy.password()->setPlainPassword(secret);
    // Taken before the call so that rows which install nothing can show that it left the proxy
    // alone.
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    const LogCapture capture;
    // The message carries the port as typed, "abc" or "70000", even where the installed port is 0.
    if (installed)
        QTest::ignoreMessage(QtDebugMsg, qPrintable("setting proxy 10.1.2.3:" + port));
    NetworkUtil::SetProxy(&proxy, force);
    const QNetworkProxy applied = QNetworkProxy::applicationProxy();
    if (!installed)
        QCOMPARE(applied, before);
    // Checked in each row; without an installed proxy the host, user and password must be empty.
    QCOMPARE(applied.type(), installedType);
    QCOMPARE(applied.port(), installedPort);
    QCOMPARE(applied.hostName(), installed ? QStringLiteral("10.1.2.3") : QString());
    QCOMPARE(applied.user(), installed ? QStringLiteral("investigator") : QString());
    QCOMPARE(applied.password(), installed ? secret : QString());
    // Neither the plain password nor its encrypted form may reach the log, so new messages about
    // the proxy must leave out both.
    QCOMPARE(capture.messagesContaining(secret), QStringList());
    QCOMPARE(capture.messagesContaining(proxy.password()->encryptedPassword()), QStringList());
}

// The installed proxy really carries the requests, and its credentials are the
// plain password.
void TestNetworkUtil::proxyCarriesTraffic()
{
    Proxy proxy(QStringLiteral("127.0.0.1"), QString::number(m_server->port()));
    proxy.setType(QStringLiteral("HTTP"));
    proxy.setUserName(QStringLiteral("investigator"));
    // Basic credentials are split at the first colon, so a colon in the password is allowed and
    // must arrive unchanged.
    proxy.password()->setPlainPassword(QStringLiteral("pa:ss"));
    LocalHttpServer::Response challenge;
    // Qt sends the user name and password after the proxy has asked for them, so the first answer
    // is a 407 and the second the page.
    challenge.status = 407;
    challenge.headers = {{"Proxy-Authenticate", "Basic realm=\"test\""}};
    LocalHttpServer::Response answer;
    answer.body = "through the proxy";
    // Registered under the whole URL, because a client sends a proxy the full address and not just
    // the path. The host name is never looked up by the client.
    m_server->setResponses("http://evidence.test/page", {challenge, answer});
    NetworkUtil::SetProxy(&proxy, false);
    NetworkError error = QNetworkReply::UnknownNetworkError;
    QCOMPARE(NetworkUtil::GetResponse(QStringLiteral("http://evidence.test/page"), error, 5000),
             QByteArray("through the proxy"));
    QCOMPARE(error, QNetworkReply::NoError);
    // The last request is the one repeated after the challenge, and the one that carries the
    // credentials.
    const LocalHttpServer::Request last = m_server->requests().constLast();
    QCOMPARE(last.target, QByteArray("http://evidence.test/page"));
    QCOMPARE(last.header("Proxy-Authorization"),
             "Basic " + QByteArray("investigator:pa:ss").toBase64());
}

// Back to the default proxy, which Qt resolves to no proxy here (the system
// configuration is not used), so requests go straight to the server again.
void TestNetworkUtil::removeProxy()
{
    Proxy proxy(QStringLiteral("127.0.0.1"), QString::number(m_server->port()));
    proxy.setType(QStringLiteral("HTTP"));
    // Neither enabled nor forced here, yet the next check finds it installed: a new Proxy starts
    // out enabled.
    NetworkUtil::SetProxy(&proxy, false);
    // Without this check the test could pass even if no proxy had ever been installed.
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::HttpProxy);
    NetworkUtil::RemoveProxy();
    QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    m_server->setResponse("/direct", 200, "direct");
    NetworkError error = QNetworkReply::UnknownNetworkError;
    QCOMPARE(NetworkUtil::GetResponse(m_server->url(QStringLiteral("/direct")), error, 5000),
             QByteArray("direct"));
    // Just the path, which shows a direct request; by way of a proxy the target would be the full
    // URL.
    QCOMPARE(m_server->requests().constLast().target, QByteArray("/direct"));
}

void TestNetworkUtil::getNetworkParams_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("servers");
    // The file's order is kept: .2 comes before .1, so sorting the result would fail.
    QTest::newRow("two servers in order")
        << QByteArray("nameserver 192.0.2.2\nnameserver 192.0.2.1\n")
        << QStringList{"192.0.2.2", "192.0.2.1"};
    // Lines starting with # or ; are skipped, and so is a remark after the address.
    QTest::newRow("comments and options")
        << QByteArray("# nameserver 10.0.0.9\n; nameserver 10.0.0.8\nsearch example.org\n"
                      "options ndots:2 timeout:1\nnameserver 10.0.0.1 # office\n")
        << QStringList{"10.0.0.1"};
    // The zone after the percent sign stays part of the address, since a link-local address is of
    // no use without its interface.
    QTest::newRow("IPv6") << QByteArray("nameserver 2001:db8::53\nnameserver fe80::1%eth0\n")
                          << QStringList{"2001:db8::53", "fe80::1%eth0"};
    // Any mix of tabs and blanks may stand before, between and after the words, and the carriage
    // return must not end up in the address.
    QTest::newRow("tabs, blanks and CRLF")
        << QByteArray("nameserver\t198.51.100.7\r\n   nameserver   198.51.100.8   \r\n")
        << QStringList{"198.51.100.7", "198.51.100.8"};
    QTest::newRow("no final line end") << QByteArray("nameserver 192.0.2.53")
                                       << QStringList{"192.0.2.53"};
    // Skipped without a message: no address, text that is not an address, and keywords that are
    // longer or have a capital letter.
    QTest::newRow("malformed lines")
        << QByteArray("nameserver\nnameserver not-an-address\nnameservers 10.0.0.1\n"
                      "Nameserver 10.0.0.2\n")
        << QStringList();
    QTest::newRow("none") << QByteArray("search example.org\n") << QStringList();
    // A file that can be read but names no server gives an empty list, unlike one that cannot be
    // read.
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestNetworkUtil::getNetworkParams()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, servers);
    const QString path = m_dir.filePath(QStringLiteral("resolv.conf"));
    QFile file(path);
    // All rows write the same file, so it is emptied first; otherwise a short row would keep the
    // tail of a longer one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // Closing writes out the buffer before the function under test opens the file by its path.
    file.close();
    QCOMPARE(NetworkUtil::getNetworkParams(path), servers);
}

void TestNetworkUtil::getNetworkParamsUnreadable()
{
    const QStringList result =
        NetworkUtil::getNetworkParams(m_dir.filePath(QStringLiteral("missing.conf")));
    // Failure comes back as a list with one entry that holds the error text, so a caller cannot
    // take every entry for an address or an empty list for an error.
    QCOMPARE(result.size(), 1);
    QVERIFY2(result.first().startsWith(QStringLiteral("GetNetworkParams failed with error: ")),
             qPrintable(result.first()));
}

// Creates a QCoreApplication, which gives the network classes their event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestNetworkUtil)
#include "tst_networkutil.moc"

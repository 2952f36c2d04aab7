/*
 * Checks the local proxy port an I2pSession offers to a browser: its answer before readiness, the
 * relay to the router's HTTP proxy, and the fate of open connections when the session fails. Raw
 * sockets are used where the exact bytes or the moment of closing matter, a network manager where
 * an ordinary request will do. The server that plays the router's proxy can take its port only
 * after the session has chosen and freed it, so a session is started first and the server listens
 * afterwards.
 */
#include "process/i2p/i2psession.h"

#include "i2prouterstandin.h"

#include "peakresident.h"
#include "signalwait.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

using Response = LocalHttpServer::Response;

namespace {

constexpr int waitMs = 30000;
// Compared byte for byte, so the order and spelling of the headers count as well.
const QByteArray refusal = QByteArrayLiteral(
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");

QByteArray proxyRequest(const QByteArray &url)
{
    return "GET " + url + " HTTP/1.1\r\nHost: " + QUrl(QString::fromLatin1(url)).host().toLatin1()
           + "\r\n\r\n";
}

// Sends the request to the gate and collects everything until the gate closes.
QByteArray exchange(const I2pSession &session, const QByteArray &request)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, session.proxy().port());
    // Blocking is fine here, as the system completes a connection to a listening port before the
    // gate accepts it. The text returned on failure keeps this case apart from an empty result,
    // which means the gate closed without sending a byte.
    if (!socket.waitForConnected(waitMs))
        return "not connected";
    socket.write(request);
    QByteArray received;
    QObject::connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
    // Waits by signal and not with a blocking read, because the session lives in this same thread
    // and needs the event loop to answer.
    SignalWait::until(
        &socket, &QAbstractSocket::stateChanged,
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; }, waitMs);
    return received + socket.readAll();
}

// A ready route whose router's HTTP proxy is a local server.
struct ReadyRoute
{
    I2pRouterStandIn standIn;
    std::unique_ptr<I2pSession> session;
    LocalHttpServer routerProxy;

    // The session frees the router's ports for the router to take; with other
    // tests running, one of them may take a freed port first, so a new session
    // (with new ports) gets a second and third chance.
    bool start()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Ends the old session first; the assignment alone would start the new one while the
            // old one still ran.
            session.reset();
            session = standIn.startReadySession();
            if (session && standIn.listenAsRouterProxy(routerProxy))
                return true;
        }
        return false;
    }
};

} // namespace

// The local gate: refusal until the route is ready, a byte-for-byte relay to
// the router's HTTP proxy (a local server here) afterwards, and a cut when the
// route fails.
class tst_I2pSessionGate : public QObject
{
    Q_OBJECT

private slots:
    void refusesBeforeReadiness();
    void relaysOnceReady();
    void failureCutsRelayedConnections();
    void readyWithoutRouterProxyAbortsTheConnection();
    void slowReaderHoldsBackTheSender();
};

void tst_I2pSessionGate::refusesBeforeReadiness()
{
    I2pRouterStandIn standIn;
    I2pSession session(nullptr, I2pRouterStandIn::outproxy);
    // The gate already listens and refuses from construction on, without start().
    QCOMPARE(exchange(session, proxyRequest("http://site.i2p/")), refusal); // never started

    session.setRouterSettings(standIn.settings());
    session.start();
    LocalHttpServer routerProxy;
    QVERIFY(standIn.listenAsRouterProxy(routerProxy));
    QVERIFY(I2pRouterStandIn::waitUntil(session, [&] {
        return session.statusText == QStringLiteral("I2P: connecting to the network...");
    }));
    QCOMPARE(exchange(session, proxyRequest("http://site.i2p/")), refusal);
    // The router's proxy was reachable the whole time, so an empty list shows that the gate itself
    // held the request back.
    QVERIFY(routerProxy.requests().isEmpty());
}

void tst_I2pSessionGate::relaysOnceReady()
{
    ReadyRoute route;
    QVERIFY(route.start());
    I2pSession *session = route.session.get();
    LocalHttpServer &routerProxy = route.routerProxy;
    routerProxy.setResponse(QByteArrayLiteral("http://site.i2p/page"), 200,
                            QByteArrayLiteral("through the router"));

    QNetworkAccessManager browser;
    browser.setProxy(session->proxy());
    QNetworkReply *reply = browser.get(QNetworkRequest(QUrl(QStringLiteral("http://site.i2p/page"))));
    QVERIFY(SignalWait::until(reply, &QNetworkReply::finished, [reply] { return reply->isFinished(); },
                              waitMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("through the router"));
    QCOMPARE(routerProxy.requests().size(), 1);
    // The target is still the whole URL: the gate passes the request line on as the browser wrote
    // it.
    QCOMPARE(routerProxy.requests().first().target, QByteArray("http://site.i2p/page"));
    delete reply;
}

void tst_I2pSessionGate::failureCutsRelayedConnections()
{
    ReadyRoute route;
    QVERIFY(route.start());
    I2pSession *session = route.session.get();
    LocalHttpServer &routerProxy = route.routerProxy;
    // Leaves the request unanswered, so the relayed connection is still open when the session
    // fails.
    Response never;
    never.delayMs = -1;
    routerProxy.setResponse(QByteArrayLiteral("http://slow.i2p/"), never);

    QTcpSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    client.connectToHost(QHostAddress::LocalHost, session->proxy().port());
    QVERIFY(client.waitForConnected(waitMs));
    client.write(proxyRequest("http://slow.i2p/"));
    // The request has to reach the router's side first; otherwise the failure could hit a
    // connection that is not relayed yet.
    QVERIFY(SignalWait::until(&routerProxy, &LocalHttpServer::requestReceived,
                              [&] { return !routerProxy.requests().isEmpty(); }, waitMs));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    session->fail(QStringLiteral("lost"));
    QVERIFY(SignalWait::until(&client, &QAbstractSocket::stateChanged, [&] {
        return client.state() == QAbstractSocket::UnconnectedState;
    }, waitMs));
    // A connection already relayed is cut without a 503, which the client could take for the
    // site's answer. New connections get the refusal, so the gate goes on listening after a
    // failure.
    QVERIFY(client.readAll().isEmpty());
    QCOMPARE(exchange(*session, proxyRequest("http://site.i2p/")), refusal);
}

void tst_I2pSessionGate::readyWithoutRouterProxyAbortsTheConnection()
{
    I2pRouterStandIn standIn;
    const auto session = standIn.startReadySession();
    QVERIFY(session);
    // Nothing listens on the router's proxy port: a reset, not a 503.
    QCOMPARE(exchange(*session, proxyRequest("http://site.i2p/")), QByteArray());
    // A failed connection to the router's proxy ends that one exchange, not the route.
    QVERIFY(session->ready);
}

void tst_I2pSessionGate::slowReaderHoldsBackTheSender()
{
    constexpr qint64 size = 64 * 1024 * 1024;
    ReadyRoute route;
    QVERIFY(route.start());
    I2pSession *session = route.session.get();
    LocalHttpServer &routerProxy = route.routerProxy;
    routerProxy.setResponse(QByteArrayLiteral("http://big.i2p/"), Response::generated(size, 7));

    // Reset before the baseline is read, so the difference below covers just the growth during the
    // download.
    resetPeakResident();
    const qint64 before = peakResidentKiB();
    QTcpSocket client;
    client.setProxy(QNetworkProxy::NoProxy);
    // With a limit set, Qt stops reading from the socket once 64 KiB wait unread, and the pressure
    // passes back to the gate through TCP.
    client.setReadBufferSize(64 * 1024); // a reader that falls behind
    client.connectToHost(QHostAddress::LocalHost, session->proxy().port());
    QVERIFY(client.waitForConnected(waitMs));
    client.write(proxyRequest("http://big.i2p/"));
    // Held back: the router's side cannot finish while the reader does not read.
    QVERIFY(!SignalWait::until(&routerProxy, &LocalHttpServer::responseSent,
                               [&] { return !routerProxy.sentResponses().isEmpty(); }, 3000));
    // A gate that took in the whole 64 MiB would grow well past the 32 MiB allowed. Client and
    // server run in this process too, so their buffers count towards the limit.
    QVERIFY2(peakResidentKiB() - before < 32 * 1024, "the gate queued the download in memory");

    // Then everything arrives, unchanged.
    QByteArray head;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 bodyBytes = 0;
    // Collects the header in head until the blank line, then hashes the rest. For "H\r\n\r\nabc",
    // end is 1, the body part starts at 5 and head keeps its first 5 bytes. The search runs over
    // all of head, so a blank line split between two reads is found.
    const auto drain = [&] {
        QByteArray bytes = client.readAll();
        if (head.isEmpty() || !head.endsWith("\r\n\r\n")) {
            head += bytes;
            const qsizetype end = head.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            // Copied out before head is cut, or the first body bytes would be lost.
            bytes = head.mid(end + 4);
            head.truncate(end + 4);
        }
        hash.addData(bytes);
        bodyBytes += bytes.size();
        return bodyBytes >= size;
    };
    // The client's buffer filled up during the pause, and no readyRead follows until it is read,
    // so drain has to run before the first signal as well.
    QVERIFY(SignalWait::until(&client, &QIODevice::readyRead, drain, 120000));
    // The wait ends at size or more; this catches surplus bytes.
    QCOMPARE(bodyBytes, size);
    // The client may have the last byte before the server reports the reply as sent, and the hash
    // to compare with is in that report.
    QVERIFY(SignalWait::until(&routerProxy, &LocalHttpServer::responseSent,
                              [&] { return !routerProxy.sentResponses().isEmpty(); }, waitMs));
    QCOMPARE(hash.result(), routerProxy.sentResponses().first().bodySha256);
}

QTEST_MAIN(tst_I2pSessionGate)
#include "tst_i2psessiongate.moc"

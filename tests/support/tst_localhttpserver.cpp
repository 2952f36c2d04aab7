/*
 * Runs an HTTP and HTTPS test server and a Qt network client in one process and compares what the
 * client received with what the server recorded as sent. Each test that requests a page starts a
 * server on the stack, registers a response for a path, then calls fetch(), which spins the event
 * loop until the reply ends, so both sides make progress on one thread. The returned digest, size
 * and error are then checked against the server's list of sent responses, kept in request order.
 * Further checks cover certificates, gzip, paced bodies, memory use, cancelled downloads and
 * reserved ports.
 */
#include "generatedbody.h"
#include "heldport.h"
#include "localhttpserver.h"
#include "peakresident.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// 60 MiB, or 62914560 bytes: large enough that a side holding the body whole would stand out
// against the 12 MiB growth limit below.
constexpr qint64 LargeBytes = qint64(60) << 20;
constexpr int FetchTimeoutMs = 120000;

// What the client received, read as it arrived.
struct Fetched
{
    // OperationCanceledError when fetch() itself aborted the reply.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body; // only when kept
    // Counted after the client has undone any gzip encoding, so it compares with the server's
    // plain size, not with the encoded size.
    qint64 size = 0;
    QByteArray sha256;
    QSslCertificate peerCertificate;
};

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Decoded by the gzip tool, independently of the server's encoder.
QByteArray gunzip(const QByteArray &encoded)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
    gzip.write(encoded);
    // gzip reads its input to the end, so without closing the channel it would never finish.
    gzip.closeWriteChannel();
    gzip.waitForFinished();
    return gzip.exitCode() == 0 ? gzip.readAllStandardOutput() : QByteArray();
}

// How a connection to the port of 127.0.0.1 ended: refused, or connected.
QAbstractSocket::SocketError connectionTo(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    // UnknownSocketError stands for success here. A timeout yields its own error, so callers
    // comparing with ConnectionRefusedError can tell a refusal from a port that never answers.
    if (socket.waitForConnected(FetchTimeoutMs))
        return QAbstractSocket::UnknownSocketError;
    return socket.error();
}

// Names match in any letter case and the first match wins. A missing header gives a null array,
// which the slow body test relies on to see that Content-Length is absent.
QByteArray headerValue(const LocalHttpServer::Headers &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data is not a test but
// fills the rows for the slot of the same name, which then runs once per row.
class TestLocalHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void tlsClientSeesServerCertificate_data();
    void tlsClientSeesServerCertificate();
    void gzipBodyDecodesToPlain_data();
    void gzipBodyDecodesToPlain();
    void slowBodyArrivesWhole_data();
    void slowBodyArrivesWhole();
    void largeBodyStreamsInSmallMemory_data();
    void largeBodyStreamsInSmallMemory();
    void cutOffBodyRecordedIncomplete();
    void heldPortIsTheTestServersAlone();

private:
    // A negative abortAfterBytes never aborts. With keepBody false only the size and digest are
    // gathered, so memory use does not grow with the body.
    Fetched fetch(const LocalHttpServer &server, const QString &url, bool keepBody = true,
                  qint64 abortAfterBytes = -1);

    QNetworkAccessManager m_client;
};

// The client accepts the server's own certificate as self-signed and nothing
// else: a host name outside it would fail the request.
Fetched TestLocalHttpServer::fetch(const LocalHttpServer &server, const QString &url,
                                   bool keepBody, qint64 abortAfterBytes)
{
    QNetworkReply *reply = m_client.get(QNetworkRequest(QUrl(url)));
    // The default buffer is unlimited. With a 1 MiB cap the client stops reading from the socket
    // when it falls behind, which slows the server instead of piling up the body.
    reply->setReadBufferSize(1 << 20);
    if (server.isTls()) {
        // An ignored error is matched together with its certificate, so a self-signed certificate
        // from another server still fails.
        reply->ignoreSslErrors(
            {QSslError(QSslError::SelfSignedCertificate, server.certificate().certificate())});
    }
    Fetched fetched;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto take = [&]() {
        // abort() closes the reply, and the last take() below still runs after it; reading a
        // closed device would only give a warning.
        if (!reply->isOpen())
            return;
        const QByteArray piece = reply->readAll();
        hash.addData(piece);
        fetched.size += piece.size();
        if (keepBody)
            fetched.body += piece;
        // Checked after the piece is counted, so the final size can exceed the limit: with a limit
        // of 1048576 it is at least that many bytes.
        if (abortAfterBytes >= 0 && fetched.size >= abortAfterBytes)
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished will not signal again, so waiting for it would use up the
    // whole timeout.
    if (!reply->isFinished() && !finished.wait(FetchTimeoutMs))
        qWarning("no answer from %s", qPrintable(url));
    // Picks up bytes still buffered when the reply finished, which no further readyRead would
    // announce.
    take();
    fetched.error = reply->error();
    fetched.sha256 = hash.result();
    fetched.peerCertificate = reply->sslConfiguration().peerCertificate();
    // Also drops the connection to take, which refers to locals of this function and must not run
    // once they are gone.
    delete reply;
    return fetched;
}

void TestLocalHttpServer::tlsClientSeesServerCertificate_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("address") << QStringLiteral("127.0.0.1");
    QTest::newRow("name") << QStringLiteral("localhost");
}

void TestLocalHttpServer::tlsClientSeesServerCertificate()
{
    QFETCH(QString, host);
    LocalHttpServer server;
    QVERIFY(server.listenTls());
    QVERIFY(server.url(QStringLiteral("/page"))
                .startsWith(QStringLiteral("https://127.0.0.1:%1/").arg(server.port())));
    server.setResponse("/page", 200, "<p>over TLS</p>");

    const Fetched fetched = fetch(server, server.url(QStringLiteral("/page"), host));

    QCOMPARE(fetched.error, QNetworkReply::NoError);
    QCOMPARE(fetched.body, QByteArray("<p>over TLS</p>"));
    const SelfSignedCertificate certificate = server.certificate();
    QCOMPARE(fetched.peerCertificate, certificate.certificate());
    QCOMPARE(sha256(fetched.peerCertificate.toDer()), certificate.sha256());
    QCOMPARE(sha256(certificate.toDer()), certificate.sha256());
    // The PEM and DER forms must both lead back to the certificate the client saw in the
    // handshake.
    QCOMPARE(QSslCertificate(certificate.toPem()), certificate.certificate());
    QCOMPARE(sha256(fetched.peerCertificate.publicKey().toDer()), certificate.publicKeySha256());
    const QList<LocalHttpServer::SentResponse> sent = server.sentResponses();
    QCOMPARE(sent.size(), 1);
    QVERIFY(sent.first().complete);
    QCOMPARE(sent.first().bodySha256, fetched.sha256);
}

void TestLocalHttpServer::gzipBodyDecodesToPlain_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<QByteArray>("plainSha256");
    QTest::addColumn<bool>("chunked");

    LocalHttpServer::Response text;
    // 38 bytes repeated 3000 times make 114000 very compressible bytes.
    text.body = QByteArray("<p>the same line, again and again</p>\n").repeated(3000);
    text.gzip = true;
    QTest::newRow("in memory") << text << sha256(text.body) << false;

    LocalHttpServer::Response generated = LocalHttpServer::Response::generated(3 << 20, 11);
    generated.gzip = true;
    // The generated body is expected in chunked coding, the in-memory one with a Content-Length.
    QTest::newRow("generated") << generated << GeneratedBody(3 << 20, 11).sha256() << true;
}

void TestLocalHttpServer::gzipBodyDecodesToPlain()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(QByteArray, plainSha256);
    QFETCH(bool, chunked);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/text", response);

    const Fetched fetched = fetch(server, server.url(QStringLiteral("/text")));

    QCOMPARE(fetched.error, QNetworkReply::NoError);
    // The client decodes gzip on its own, so its digest is that of the plain body.
    QCOMPARE(fetched.sha256, plainSha256);
    const LocalHttpServer::SentResponse sent = server.sentResponses().value(0);
    QVERIFY(sent.complete);
    QCOMPARE(headerValue(sent.headers, "Content-Encoding"), QByteArray("gzip"));
    QCOMPARE(headerValue(sent.headers, "Transfer-Encoding") == "chunked", chunked);
    QCOMPARE(sent.plainSha256, plainSha256);
    QCOMPARE(sent.plainSize, fetched.size);
    // Differing digests show that the bytes sent really were encoded.
    QVERIFY(sent.bodySha256 != sent.plainSha256);
    if (!chunked) {
        QCOMPARE(headerValue(sent.headers, "Content-Length").toLongLong(), sent.bodySize);
        QCOMPARE(sha256(sent.body), sent.bodySha256);
        QCOMPARE(gunzip(sent.body), response.body);
    }
}

void TestLocalHttpServer::slowBodyArrivesWhole_data()
{
    QTest::addColumn<bool>("chunkedEncoding");
    QTest::newRow("content length") << false;
    QTest::newRow("chunked") << true;
}

void TestLocalHttpServer::slowBodyArrivesWhole()
{
    QFETCH(bool, chunkedEncoding);
    constexpr int Pieces = 8;
    constexpr int DelayMs = 60;
    LocalHttpServer::Response slow;
    slow.body = GeneratedBody(Pieces * 1000, 5).read(0, Pieces * 1000);
    slow.chunkBytes = 1000;
    slow.chunkDelayMs = DelayMs;
    slow.chunkedEncoding = chunkedEncoding;
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/slow", slow);

    QElapsedTimer timer;
    timer.start();
    const Fetched fetched = fetch(server, server.url(QStringLiteral("/slow")));

    QCOMPARE(fetched.error, QNetworkReply::NoError);
    QCOMPARE(fetched.body, slow.body);
    // Eight pieces have seven gaps between them, so at least 7 * 60 = 420 ms must pass.
    QVERIFY2(timer.elapsed() >= (Pieces - 1) * DelayMs,
             qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    const LocalHttpServer::SentResponse sent = server.sentResponses().value(0);
    QVERIFY(sent.complete);
    QCOMPARE(sent.body, slow.body);
    QCOMPARE(headerValue(sent.headers, "Transfer-Encoding") == "chunked", chunkedEncoding);
    // Exactly one framing is used: the length is missing when the body is chunked and present
    // otherwise.
    QCOMPARE(headerValue(sent.headers, "Content-Length").isNull(), chunkedEncoding);
}

void TestLocalHttpServer::largeBodyStreamsInSmallMemory_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

// Server and client share the process: the peak resident size grows by far less
// than the body only if neither side holds it whole.
void TestLocalHttpServer::largeBodyStreamsInSmallMemory()
{
    QFETCH(bool, tls);
    LocalHttpServer server;
    QVERIFY(tls ? server.listenTls() : server.listen());
    // A first small exchange makes the one-time allocations of connection and TLS setup before the
    // baseline is taken.
    server.setResponse("/warm-up", 200, "warm");
    server.setResponse("/large", LocalHttpServer::Response::generated(LargeBytes, 7));
    // Computed before the peak is reset, so that this work does not count towards the growth.
    const QByteArray announced = GeneratedBody(LargeBytes, 7).sha256();
    QCOMPARE(fetch(server, server.url(QStringLiteral("/warm-up"))).error,
             QNetworkReply::NoError);

    resetPeakResident();
    const qint64 peakBefore = peakResidentKiB();
    // Keeping the body here would itself add 60 MiB to the process.
    const Fetched fetched = fetch(server, server.url(QStringLiteral("/large")), false);
    const qint64 growthKiB = peakResidentKiB() - peakBefore;

    QCOMPARE(fetched.error, QNetworkReply::NoError);
    QCOMPARE(fetched.size, LargeBytes);
    QCOMPARE(fetched.sha256, announced);
    // The limit is 12288 KiB against a body of 61440 KiB, one fifth. A baseline of zero or less
    // would make the difference meaningless, so it fails too.
    QVERIFY2(peakBefore > 0 && growthKiB < 12 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 KiB").arg(growthKiB)));
    // Index 0 is the warm-up response.
    const LocalHttpServer::SentResponse sent = server.sentResponses().value(1);
    QVERIFY(sent.complete);
    QCOMPARE(sent.target, QByteArray("/large"));
    QCOMPARE(sent.bodySize, LargeBytes);
    QCOMPARE(sent.bodySha256, announced);
    QCOMPARE(sent.plainSha256, announced);
    QVERIFY(sent.body.isEmpty());
    QCOMPARE(headerValue(sent.headers, "Content-Length").toLongLong(), LargeBytes);
}

void TestLocalHttpServer::cutOffBodyRecordedIncomplete()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/large", LocalHttpServer::Response::generated(LargeBytes, 3));
    // Created before the fetch because the signal may already come while fetch() runs the event
    // loop.
    QSignalSpy sentSpy(&server, &LocalHttpServer::responseSent);

    const Fetched fetched = fetch(server, server.url(QStringLiteral("/large")), false, 1 << 20);

    QCOMPARE(fetched.error, QNetworkReply::OperationCanceledError);
    // wait() only notices signals emitted after it is called; the size check accepts one recorded
    // earlier.
    QVERIFY(sentSpy.wait(FetchTimeoutMs) || sentSpy.size() == 1);
    const LocalHttpServer::SentResponse sent = server.sentResponses().value(0);
    QVERIFY(!sent.complete);
    // The server may have written bytes that were still in buffers when the client aborted, so it
    // can count more than the client did, but never the whole body.
    QVERIFY(sent.bodySize >= fetched.size);
    QVERIFY(sent.bodySize < LargeBytes);
    QCOMPARE(sent.plainSize, sent.bodySize);
}

// A port named before its server listens: while held, another program can bind it on no
// loopback or wildcard address, and a client is refused rather than left waiting; the
// test's server then serves on it, and after that server the port is held again.
void TestLocalHttpServer::heldPortIsTheTestServersAlone()
{
    const HeldPort held;
    QVERIFY(held.port() > 0);
    QTcpServer other;
    QVERIFY(!other.listen(QHostAddress::LocalHost, held.port()));
    QVERIFY(!other.listen(QHostAddress::AnyIPv4, held.port()));
    QCOMPARE(connectionTo(held.port()), QAbstractSocket::ConnectionRefusedError);
    {
        LocalHttpServer server;
        QVERIFY(server.listenTls(held));
        QCOMPARE(server.port(), held.port());
        server.setResponse("/page", 200, "<p>held</p>");
        const Fetched fetched = fetch(server, server.url(QStringLiteral("/page")));
        QCOMPARE(fetched.error, QNetworkReply::NoError);
        QCOMPARE(fetched.body, QByteArray("<p>held</p>"));
        QVERIFY(!other.listen(QHostAddress::LocalHost, held.port()));
    }
    // The server was destroyed at the end of the block, so the port must refuse clients again
    // while still being taken.
    QCOMPARE(connectionTo(held.port()), QAbstractSocket::ConnectionRefusedError);
    QVERIFY(!other.listen(QHostAddress::LocalHost, held.port()));
    LocalHttpServer again;
    // The same held port can serve a second server after the first is gone.
    QVERIFY(again.listenTls(held));

    // The refusing port a test names in a URL is held the same way.
    const quint16 unused = LocalHttpServer::unusedPort();
    QVERIFY(unused > 0);
    QVERIFY(!other.listen(QHostAddress::LocalHost, unused));
    QCOMPARE(connectionTo(unused), QAbstractSocket::ConnectionRefusedError);
}

// Provides a main() with a QCoreApplication, whose event loop the network classes need, and no
// GUI.
QTEST_GUILESS_MAIN(TestLocalHttpServer)
#include "tst_localhttpserver.moc"

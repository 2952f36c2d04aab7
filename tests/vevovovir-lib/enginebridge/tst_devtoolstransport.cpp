#include "enginebridge/devtoolstransport.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 253) % 256);
    return bytes;
}

// A frame from the server: never masked.
QByteArray frame(int opcode, const QByteArray &payload, bool fin = true)
{
    QByteArray out;
    out.append(char((fin ? 0x80 : 0) | opcode));
    if (payload.size() < 126) {
        out.append(char(payload.size()));
    } else if (payload.size() < 65536) {
        out.append(char(126));
        out.append(char(payload.size() >> 8));
        out.append(char(payload.size() & 0xff));
    } else {
        out.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((quint64(payload.size()) >> shift) & 0xff));
    }
    return out + payload;
}

struct ClientFrame
{
    int opcode = 0;
    bool masked = false;
    QByteArray payload;
};

// A WebSocket endpoint of the test's own on 127.0.0.1, written by hand so that
// it can split messages into frames and writes as it likes.
class FakeEndpoint : public QObject
{
public:
    bool wrongAccept = false;
    QTcpSocket *socket = nullptr;
    QByteArray request;
    QByteArray received; // client bytes after the handshake

    FakeEndpoint()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        });
    }

    quint16 port() const { return m_server.serverPort(); }

    void write(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }

    // Frames the client sent so far.
    QList<ClientFrame> clientFrames() const
    {
        QList<ClientFrame> frames;
        qsizetype at = 0;
        while (at + 2 <= received.size()) {
            ClientFrame frame;
            frame.opcode = received[at] & 0x0f;
            frame.masked = received[at + 1] & 0x80;
            quint64 length = quint8(received[at + 1]) & 0x7f;
            at += 2;
            if (length == 126) {
                length = qFromBigEndian<quint16>(received.constData() + at);
                at += 2;
            } else if (length == 127) {
                length = qFromBigEndian<quint64>(received.constData() + at);
                at += 8;
            }
            const QByteArray mask = frame.masked ? received.mid(at, 4) : QByteArray(4, 0);
            at += frame.masked ? 4 : 0;
            if (at + qsizetype(length) > received.size())
                break;
            for (quint64 i = 0; i < length; ++i)
                frame.payload.append(char(received[at + qsizetype(i)] ^ mask[int(i % 4)]));
            at += qsizetype(length);
            frames.append(frame);
        }
        return frames;
    }

private:
    void read()
    {
        if (!request.endsWith("\r\n\r\n")) {
            request += socket->readAll();
            if (!request.endsWith("\r\n\r\n"))
                return;
            QByteArray key;
            for (const QByteArray &line : request.split('\n')) {
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(18).trimmed();
            }
            QByteArray accept = QCryptographicHash::hash(
                                    key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                    QCryptographicHash::Sha1)
                                    .toBase64();
            if (wrongAccept)
                accept = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toBase64();
            write("HTTP/1.1 101 WebSocket Protocol Handshake\r\nUpgrade: WebSocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept + "\r\n\r\n");
            return;
        }
        received += socket->readAll();
    }

    QTcpServer m_server;
};

constexpr qsizetype kChunkSize = 65536;
constexpr qsizetype kMaxAssembled = 1 << 28;

// What the transport hands over, as the client reads it.
struct Reader
{
    QByteArray body;
    QList<QJsonObject> messages;
    int chunks = 0;

    explicit Reader(DevToolsTransport &transport)
    {
        QObject::connect(&transport, &DevToolsTransport::bodyChunk, &transport,
                         [this](qint64, const QByteArray &chunk) {
                             ++chunks;
                             body += chunk;
                         });
        QObject::connect(&transport, &DevToolsTransport::messageReceived, &transport,
                         [this](const QJsonObject &message) { messages.append(message); });
    }
};

} // namespace

class tst_DevToolsTransport : public QObject
{
    Q_OBJECT

private slots:
    // A body reply sent as a first frame, a ping and many continuation frames,
    // each written on its own, comes out byte for byte; the ping is answered, and
    // what the client sends goes masked.
    void bodyAcrossFramesAndReadsArrivesExactly()
    {
        FakeEndpoint endpoint;
        DevToolsTransport transport(kChunkSize, kMaxAssembled);
        QSignalSpy opened(&transport, &DevToolsTransport::opened);
        Reader reader(transport);
        transport.open(endpoint.port(), "/devtools/browser/abc");
        QVERIFY(opened.wait(5000));
        QVERIFY(endpoint.request.startsWith("GET /devtools/browser/abc HTTP/1.1\r\n"));
        QVERIFY(transport.localPort() != 0);

        transport.sendText("{\"id\":3,\"method\":\"Network.getResponseBody\"}", 3);
        QTRY_COMPARE(endpoint.clientFrames().size(), 1);
        QVERIFY(endpoint.clientFrames().first().masked);
        QCOMPARE(endpoint.clientFrames().first().opcode, 1);
        QCOMPARE(endpoint.clientFrames().first().payload,
                 QByteArray("{\"id\":3,\"method\":\"Network.getResponseBody\"}"));

        const QByteArray bytes = pattern(700001);
        const QByteArray message = "{\"id\":3,\"result\":{\"body\":\"" + bytes.toBase64()
                                   + "\",\"base64Encoded\":true},\"sessionId\":\"AB12\"}";
        const qsizetype first = 1000;
        endpoint.write(frame(1, message.left(first), false));
        endpoint.write(frame(9, "are you there"));
        // The pong: the first frame was read before the rest is written.
        QTRY_COMPARE(endpoint.clientFrames().size(), 2);
        for (qsizetype at = first; at < message.size(); at += 9973) {
            const bool last = at + 9973 >= message.size();
            const QByteArray part = frame(0, message.mid(at, 9973), last);
            // One frame in two writes: a header and payload apart.
            endpoint.write(part.left(3));
            QTest::qWait(1);
            endpoint.write(part.mid(3));
        }
        QTRY_COMPARE_WITH_TIMEOUT(reader.messages.size(), 1, 10000);
        QCOMPARE(reader.chunks, 11);
        QCOMPARE(reader.body.size(), bytes.size());
        QVERIFY(reader.body == bytes);
        QCOMPARE(reader.messages.first().value("sessionId").toString(), QStringLiteral("AB12"));
        QCOMPARE(endpoint.clientFrames().at(1).opcode, 10);
        QCOMPARE(endpoint.clientFrames().at(1).payload, QByteArray("are you there"));
    }

    // A body larger than the backlog, its second half written only once a timer
    // of this thread ran while its chunks came, comes out byte for byte, and the
    // messages around it keep their order: an event before, the body's chunks,
    // its reply, a reply to a later command, an event after.
    void largeBodyKeepsOrderWhileTheThreadRuns()
    {
        FakeEndpoint endpoint;
        DevToolsTransport transport(kChunkSize, kMaxAssembled);
        QSignalSpy opened(&transport, &DevToolsTransport::opened);
        QStringList order;
        QByteArray body;
        int chunks = 0;
        connect(&transport, &DevToolsTransport::bodyChunk, this,
                [&](qint64 id, const QByteArray &chunk) {
                    if (order.isEmpty() || order.last() != QStringLiteral("chunks %1").arg(id))
                        order << QStringLiteral("chunks %1").arg(id);
                    ++chunks;
                    body += chunk;
                });
        connect(&transport, &DevToolsTransport::messageReceived, this,
                [&](const QJsonObject &message) {
                    order << (message.contains("id")
                                  ? QStringLiteral("reply %1").arg(message.value("id").toInteger())
                                  : message.value("method").toString());
                });
        transport.open(endpoint.port(), "/x");
        QVERIFY(opened.wait(5000));
        transport.sendText("{\"id\":3,\"method\":\"Network.getResponseBody\"}", 3);
        transport.sendText("{\"id\":4,\"method\":\"Browser.getVersion\"}");
        QTRY_COMPARE(endpoint.clientFrames().size(), 2);

        const QByteArray bytes = pattern(9 * 1024 * 1024 + 5);
        const QByteArray reply = "{\"id\":3,\"result\":{\"body\":\"" + bytes.toBase64()
                                 + "\",\"base64Encoded\":true}}";
        const qsizetype half = reply.size() / 2;
        endpoint.write(frame(1, "{\"method\":\"Network.dataReceived\",\"params\":{}}"));
        endpoint.write(frame(1, reply.left(half), false));
        bool restWritten = false;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            if (restWritten || chunks == 0)
                return;
            restWritten = true;
            for (qsizetype at = half; at < reply.size(); at += 100000)
                endpoint.write(frame(0, reply.mid(at, 100000), at + 100000 >= reply.size()));
            endpoint.write(frame(1, "{\"id\":4,\"result\":{\"product\":\"x\"}}"));
            endpoint.write(frame(1, "{\"method\":\"Network.loadingFinished\",\"params\":{}}"));
        });
        tick.start();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 5, 60000);
        QCOMPARE(order, (QStringList{"Network.dataReceived", "chunks 3", "reply 3", "reply 4",
                                     "Network.loadingFinished"}));
        QCOMPARE(body.size(), bytes.size());
        QVERIFY(body == bytes);
        QCOMPARE(chunks, (bytes.size() + kChunkSize - 1) / kChunkSize);
    }

    // An endpoint that fails the accept check is never taken as open.
    void wrongAcceptNeverOpens()
    {
        FakeEndpoint endpoint;
        endpoint.wrongAccept = true;
        DevToolsTransport transport(kChunkSize, kMaxAssembled);
        QSignalSpy opened(&transport, &DevToolsTransport::opened);
        QSignalSpy closed(&transport, &DevToolsTransport::closed);
        transport.open(endpoint.port(), "/devtools/browser/abc");
        QVERIFY(closed.wait(5000));
        QVERIFY(opened.isEmpty());
        QVERIFY(!transport.isOpen());
    }

    // A connection cut in the middle of a message ends without its last piece,
    // with the reason; a close from the endpoint carries its reason.
    void endsCarryTheirReason_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut mid-message") << true << QString();
        QTest::newRow("closed by the endpoint") << false << QStringLiteral("going away");
    }

    void endsCarryTheirReason()
    {
        QFETCH(bool, cut);
        QFETCH(QString, reason);
        FakeEndpoint endpoint;
        DevToolsTransport transport(kChunkSize, kMaxAssembled);
        QSignalSpy opened(&transport, &DevToolsTransport::opened);
        QSignalSpy closed(&transport, &DevToolsTransport::closed);
        Reader reader(transport);
        transport.open(endpoint.port(), "/x");
        QVERIFY(opened.wait(5000));
        transport.sendText("{\"id\":3,\"method\":\"Network.getResponseBody\"}", 3);
        QTRY_COMPARE(endpoint.clientFrames().size(), 1);
        endpoint.write(frame(1, "{\"id\":3,\"result\":{\"body\":\"" + pattern(300000).toBase64(),
                             false));
        QTRY_VERIFY(reader.chunks > 0);
        if (cut) {
            endpoint.socket->abort();
        } else {
            // The client answers the close, then the endpoint hangs up.
            endpoint.write(frame(8, QByteArray("\x03\xe9", 2) + reason.toUtf8()));
            // After the command, its answer.
            QTRY_COMPARE(endpoint.clientFrames().size(), 2);
            QCOMPARE(endpoint.clientFrames().last().opcode, 8);
            endpoint.socket->disconnectFromHost();
        }
        QVERIFY(closed.wait(5000));
        QVERIFY(reader.messages.isEmpty());
        QVERIFY(!transport.isOpen());
        QCOMPARE(transport.localPort(), quint16(0));
        const QString text = closed.first().first().toString();
        QVERIFY(!text.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(text, reason);
    }
};

QTEST_GUILESS_MAIN(tst_DevToolsTransport)
#include "tst_devtoolstransport.moc"

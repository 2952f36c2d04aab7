#include "logging/socketioclient.h"
#include "logging/socketiopacket.h"
#include "logging/socketiosocket.h"
#include "logcapture.h"
#include "socketiotestserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

QJsonValue jsonOf(const QByteArray &text)
{
    return QJsonDocument::fromJson('[' + text + ']').array().at(0);
}

bool isConnectOf(const QJsonObject &report, const QString &nsp)
{
    return report.value(QStringLiteral("type")) == QLatin1String("connect")
           && report.value(QStringLiteral("nsp")).toString() == nsp;
}

// Event names and messages seen by a handler on the network thread.
struct Received
{
    QMutex mutex;
    QList<QJsonValue> messages;
    int count()
    {
        QMutexLocker locker(&mutex);
        return messages.size();
    }
};

} // namespace

class TestSocketIoClient : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void endpointUrl_data();
    void endpointUrl();
    void refusesPlainRemoteAddress();
    void connectsWithQueryAndSendsQueuedEvents();
    void emitsOnNamedNamespace();
    void serverEventReachesHandler_data();
    void serverEventReachesHandler();
    void answersHeartbeat();
    void reconnectsAfterServerDisconnect();
    void destructionSendsWhatWasEmitted();

private:
    bool startServer(SocketIoTestServer &server, const QStringList &environment = {});
};

bool TestSocketIoClient::startServer(SocketIoTestServer &server, const QStringList &environment)
{
    QString error;
    const bool started = server.start(&error, environment);
    if (!started)
        qWarning() << error;
    return started;
}

void TestSocketIoClient::encode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    const int connect = static_cast<int>(SocketIoPacket::Type::Connect);
    const int event = static_cast<int>(SocketIoPacket::Type::Event);
    QTest::newRow("connect default")
        << connect << "/" << qint64(-1) << QByteArray() << QByteArray("0");
    QTest::newRow("connect named")
        << connect << "/chat" << qint64(-1) << QByteArray() << QByteArray("0/chat,");
    QTest::newRow("disconnect named")
        << static_cast<int>(SocketIoPacket::Type::Disconnect) << "/chat" << qint64(-1)
        << QByteArray() << QByteArray("1/chat,");
    QTest::newRow("event") << event << "/" << qint64(-1) << QByteArray(R"(["hello",{"a":1}])")
                           << QByteArray(R"(2["hello",{"a":1}])");
    QTest::newRow("event named with id")
        << event << "/chat" << qint64(12) << QByteArray(R"(["x"])")
        << QByteArray(R"(2/chat,12["x"])");
    QTest::newRow("ack") << static_cast<int>(SocketIoPacket::Type::Ack) << "/" << qint64(3)
                         << QByteArray(R"(["ok"])") << QByteArray(R"(33["ok"])");
    QTest::newRow("64-bit integer kept") << event << "/" << qint64(-1)
                                         << QByteArray(R"(["e",1765000000123,9007199254740993])")
                                         << QByteArray(R"(2["e",1765000000123,9007199254740993])");
    QTest::newRow("quotes and non-ASCII") << event << "/" << qint64(-1)
                                          << QByteArray("[\"e\",\"a\\\"b\\\\c \u00e9\"]")
                                          << QByteArray("2[\"e\",\"a\\\"b\\\\c \u00e9\"]");
}

void TestSocketIoClient::encode()
{
    QFETCH(int, type);
    QFETCH(QString, nsp);
    QFETCH(qint64, id);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);

    const QJsonValue payload = data.isEmpty() ? QJsonValue(QJsonValue::Undefined) : jsonOf(data);
    const SocketIoPacket packet(static_cast<SocketIoPacket::Type>(type), nsp, id, payload);
    QCOMPARE(packet.encode(), expected);
}

void TestSocketIoClient::decode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("nsp");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QByteArray>("data");

    const int connect = static_cast<int>(SocketIoPacket::Type::Connect);
    const int event = static_cast<int>(SocketIoPacket::Type::Event);
    const int disconnect = static_cast<int>(SocketIoPacket::Type::Disconnect);
    QTest::newRow("connect reply") << QByteArray(R"(0{"sid":"abc"})") << true << connect << "/"
                                   << qint64(-1) << QByteArray(R"({"sid":"abc"})");
    QTest::newRow("connect reply named") << QByteArray(R"(0/chat,{"sid":"x"})") << true << connect
                                         << "/chat" << qint64(-1) << QByteArray(R"({"sid":"x"})");
    QTest::newRow("event") << QByteArray(R"(2["ev",1,"two"])") << true << event << "/"
                           << qint64(-1) << QByteArray(R"(["ev",1,"two"])");
    QTest::newRow("event named with id") << QByteArray(R"(2/chat,7["ev"])") << true << event
                                         << "/chat" << qint64(7) << QByteArray(R"(["ev"])");
    QTest::newRow("connect error") << QByteArray(R"(4{"message":"no"})") << true
                                   << static_cast<int>(SocketIoPacket::Type::ConnectError) << "/"
                                   << qint64(-1) << QByteArray(R"({"message":"no"})");
    QTest::newRow("disconnect") << QByteArray("1") << true << disconnect << "/" << qint64(-1)
                                << QByteArray();
    QTest::newRow("disconnect named")
        << QByteArray("1/chat,") << true << disconnect << "/chat" << qint64(-1) << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << 0 << "" << qint64(-1) << QByteArray();
    QTest::newRow("unknown type") << QByteArray("9") << false << 0 << "" << qint64(-1)
                                  << QByteArray();
    QTest::newRow("event without arguments")
        << QByteArray("2") << false << 0 << "" << qint64(-1) << QByteArray();
    QTest::newRow("event name not text")
        << QByteArray("2[1]") << false << 0 << "" << qint64(-1) << QByteArray();
    QTest::newRow("malformed json")
        << QByteArray(R"(2["x")") << false << 0 << "" << qint64(-1) << QByteArray();
    QTest::newRow("binary event") << QByteArray(R"(51-["x",{"_placeholder":true,"num":0}])")
                                  << false << 0 << "" << qint64(-1) << QByteArray();
}

void TestSocketIoClient::decode()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);

    SocketIoPacket packet;
    QString error;
    QCOMPARE(SocketIoPacket::decode(text, &packet, &error), valid);
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(int, type);
    QFETCH(QString, nsp);
    QFETCH(qint64, id);
    QFETCH(QByteArray, data);
    QCOMPARE(static_cast<int>(packet.type), type);
    QCOMPARE(packet.nsp, nsp);
    QCOMPARE(packet.id, id);
    if (data.isEmpty())
        QVERIFY(packet.data.isUndefined());
    else
        QCOMPARE(packet.data, jsonOf(data));
}

void TestSocketIoClient::endpointUrl_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("expected");

    QTest::newRow("https") << "https://logs.example.com"
                           << "wss://logs.example.com/socket.io/";
    QTest::newRow("wss with path") << "wss://logs.example.com:8443/custom/"
                                   << "wss://logs.example.com:8443/custom/";
    QTest::newRow("http loopback") << "http://127.0.0.1:3000" << "ws://127.0.0.1:3000/socket.io/";
    QTest::newRow("ws localhost") << "ws://localhost:3000/" << "ws://localhost:3000/socket.io/";
    QTest::newRow("http IPv6 loopback") << "http://[::1]:3000" << "ws://[::1]:3000/socket.io/";
    QTest::newRow("http remote") << "http://logs.example.com" << "";
    QTest::newRow("ws private address") << "ws://10.0.0.1:3000" << "";
    QTest::newRow("loopback look-alike") << "http://127.0.0.1.example.com" << "";
    QTest::newRow("other scheme") << "ftp://127.0.0.1" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no host") << "https:///socket.io" << "";
}

void TestSocketIoClient::endpointUrl()
{
    QFETCH(QString, uri);
    QFETCH(QString, expected);

    const QString value = QString::fromUtf8(R"({"userId":"a+b&c=d #%"})");
    QString error;
    const QUrl url = SocketIoClient::endpointUrl(uri, {{QStringLiteral("auth"), value}}, &error);
    if (expected.isEmpty()) {
        QVERIFY(!url.isValid());
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(url.adjusted(QUrl::RemoveQuery).toString(), expected);
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("EIO")), QStringLiteral("4"));
    QCOMPARE(query.queryItemValue(QStringLiteral("transport")), QStringLiteral("websocket"));
    QCOMPARE(query.queryItemValue(QStringLiteral("auth"), QUrl::FullyDecoded), value);
}

void TestSocketIoClient::refusesPlainRemoteAddress()
{
    SocketIoClient client;
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("^SocketIoClient refused the address")));
    QVERIFY(!client.connect(QStringLiteral("http://logs.example.com"),
                            {{QStringLiteral("auth"), QStringLiteral("secret-user")}}));
}

void TestSocketIoClient::connectsWithQueryAndSendsQueuedEvents()
{
    SocketIoTestServer server;
    QVERIFY(startServer(server));
    const QString auth = QString::fromUtf8(R"({"userId":"a+b&c=d"})");
    SocketIoClient client;
    // Emitted before connecting: waits for the namespace and goes out in order.
    client.socket()->emitEvent(QStringLiteral("early"), {1});
    client.socket()->emitEvent(QStringLiteral("early"), {2});
    QVERIFY(client.connect(server.address(), {{QStringLiteral("auth"), auth}}));

    const QJsonObject connected = server.waitForType(QStringLiteral("connect"));
    QCOMPARE(connected.value(QStringLiteral("nsp")).toString(), QStringLiteral("/"));
    QCOMPARE(connected.value(QStringLiteral("query"))[QStringLiteral("auth")].toString(), auth);

    client.socket(QString())->emitEvent(QStringLiteral("later"),
                                        {QStringLiteral("text"), qint64(1765000000123)});
    QVERIFY(!server.waitFor([](const QJsonObject &report) {
                       return report.value(QStringLiteral("event")) == QLatin1String("later");
                   }).isEmpty());
    const QList<QJsonObject> early = server.events(QStringLiteral("early"));
    QCOMPARE(early.size(), 2);
    QCOMPARE(early.at(0).value(QStringLiteral("args")), QJsonArray({1}));
    QCOMPARE(early.at(1).value(QStringLiteral("args")), QJsonArray({2}));
    const QJsonObject later = server.events(QStringLiteral("later")).first();
    QCOMPARE(later.value(QStringLiteral("args")),
             QJsonArray({QStringLiteral("text"), qint64(1765000000123)}));
    QCOMPARE(later.value(QStringLiteral("ackWanted")).toBool(), false);
}

void TestSocketIoClient::emitsOnNamedNamespace()
{
    SocketIoTestServer server;
    QVERIFY(startServer(server));
    SocketIoClient client;
    SocketIoSocket *chat = client.socket(QStringLiteral("chat"));
    QCOMPARE(chat->nsp(), QStringLiteral("/chat"));
    QCOMPARE(client.socket(QStringLiteral("/chat")), chat);
    QVERIFY(client.connect(server.address(), {}));
    chat->emitEvent(QStringLiteral("said"), {QStringLiteral("hi")});

    const QJsonObject said = server.waitFor([](const QJsonObject &report) {
        return report.value(QStringLiteral("event")) == QLatin1String("said");
    });
    QCOMPARE(said.value(QStringLiteral("nsp")).toString(), QStringLiteral("/chat"));
    QCOMPARE(said.value(QStringLiteral("args")), QJsonArray({QStringLiteral("hi")}));
}

void TestSocketIoClient::serverEventReachesHandler_data()
{
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<bool>("handlerAcks");
    QTest::addColumn<QByteArray>("expectedMessage");

    QTest::newRow("one argument, no ack wanted")
        << QByteArray(R"([{"rule":1}])") << false << QByteArray(R"({"rule":1})");
    QTest::newRow("several arguments")
        << QByteArray(R"(["a",2])") << false << QByteArray(R"(["a",2])");
    QTest::newRow("ack sent by handler") << QByteArray(R"(["x"])") << true << QByteArray(R"("x")");
    QTest::newRow("ack wanted, handler silent")
        << QByteArray(R"(["x"])") << false << QByteArray(R"("x")");
}

void TestSocketIoClient::serverEventReachesHandler()
{
    QFETCH(QByteArray, args);
    QFETCH(bool, handlerAcks);
    QFETCH(QByteArray, expectedMessage);
    const bool ackWanted = QByteArray(QTest::currentDataTag()).startsWith("ack");

    SocketIoTestServer server;
    QVERIFY(startServer(server));
    SocketIoClient client;
    auto received = std::make_shared<Received>();
    client.socket()->on(QStringLiteral("rules"),
                        [received, handlerAcks](const QString &, const QJsonValue &message,
                                                bool needAck, QJsonArray &ackMessage) {
                            QMutexLocker locker(&received->mutex);
                            received->messages.append(message);
                            received->messages.append(needAck);
                            if (handlerAcks)
                                ackMessage.append(QStringLiteral("thanks"));
                        });
    QVERIFY(client.connect(server.address(), {}));
    QVERIFY(!server.waitForType(QStringLiteral("connect")).isEmpty());
    QVERIFY(server.command({{"cmd", "emit"}, {"event", "rules"}, {"args", jsonOf(args)},
                            {"ack", ackWanted}, {"timeout", 1000}}));

    QTRY_COMPARE(received->count(), 2);
    QCOMPARE(received->messages.at(0), jsonOf(expectedMessage));
    QCOMPARE(received->messages.at(1).toBool(), ackWanted);
    if (!ackWanted)
        return;
    const QJsonObject ack = server.waitForType(QStringLiteral("ack"));
    if (handlerAcks) {
        QCOMPARE(ack.value(QStringLiteral("error")).toString(), QString());
        QCOMPARE(ack.value(QStringLiteral("responses")),
                 QJsonArray({QStringLiteral("thanks")}));
    } else {
        QVERIFY(!ack.value(QStringLiteral("error")).toString().isEmpty());
    }
}

void TestSocketIoClient::answersHeartbeat()
{
    SocketIoTestServer server;
    QVERIFY(startServer(server, {QStringLiteral("SIO_PING_INTERVAL=100"),
                                 QStringLiteral("SIO_PING_TIMEOUT=800")}));
    SocketIoClient client;
    QVERIFY(client.connect(server.address(), {}));
    QVERIFY(!server.waitForType(QStringLiteral("connect")).isEmpty());
    // Many heartbeats later the session is still the first one.
    QVERIFY(server.waitForType(QStringLiteral("disconnect"), 3000).isEmpty());
    client.socket()->emitEvent(QStringLiteral("alive"), {});
    QVERIFY(!server.waitFor([](const QJsonObject &report) {
                       return report.value(QStringLiteral("event")) == QLatin1String("alive");
                   }).isEmpty());
}

void TestSocketIoClient::reconnectsAfterServerDisconnect()
{
    SocketIoTestServer server;
    QVERIFY(startServer(server));
    SocketIoClient client;
    client.setReconnectDelay(100, 400);
    QVERIFY(client.connect(server.address(), {{QStringLiteral("auth"), QStringLiteral("u")}}));
    QVERIFY(!server.waitForType(QStringLiteral("connect")).isEmpty());

    const int before = server.reportCount();
    LogCapture capture;
    QVERIFY(server.command({{"cmd", "disconnect"}, {"close", true}}));
    // Emitted once the client knows the link is gone: an event written into a link the
    // server is closing is lost in any client without acknowledgements.
    QTRY_VERIFY_WITH_TIMEOUT(!capture.messagesContaining(QStringLiteral("connection lost")).isEmpty(),
                             10000);
    client.socket()->emitEvent(QStringLiteral("meanwhile"), {7});
    const QJsonObject again = server.waitFor(
        [](const QJsonObject &report) { return isConnectOf(report, QStringLiteral("/")); },
        10000, before);
    QVERIFY(!again.isEmpty());
    QCOMPARE(again.value(QStringLiteral("query"))[QStringLiteral("auth")].toString(),
             QStringLiteral("u"));
    const QJsonObject meanwhile = server.waitFor([](const QJsonObject &report) {
        return report.value(QStringLiteral("event")) == QLatin1String("meanwhile");
    });
    QCOMPARE(meanwhile.value(QStringLiteral("args")), QJsonArray({7}));
}

void TestSocketIoClient::destructionSendsWhatWasEmitted()
{
    SocketIoTestServer server;
    QVERIFY(startServer(server));
    {
        SocketIoClient client;
        QVERIFY(client.connect(server.address(), {}));
        QVERIFY(!server.waitForType(QStringLiteral("connect")).isEmpty());
        for (int i = 0; i < 20; ++i)
            client.socket()->emitEvent(QStringLiteral("last"), {i});
    }
    QVERIFY(!server.waitForType(QStringLiteral("disconnect")).isEmpty());
    QTRY_COMPARE(server.events(QStringLiteral("last")).size(), 20);
}

QTEST_GUILESS_MAIN(TestSocketIoClient)
#include "tst_socketioclient.moc"

/*
 * Drives RecorderIpcServer over real local sockets and checks what each client receives, what
 * reaches the hand-over callback and what is logged. init gives every test its own log capture,
 * empty hand-over list and listening server, and connectClient adds clients to it. The tests write
 * bytes and let the QTRY macros run the event loop, in which the server answers or refuses.
 * Refusals are compared with their log text, so a change of wording in the server shows up here.
 */
#include "acquisitionkinds/recorderipcserver.h"

#include "logcapture.h"

#include "session/localchannelname.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QUuid>

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

const QByteArray Secret = QByteArray("0123456789abcdef").repeated(4);
// 14 bytes of prefix, 64 of secret and the line feed make 79 bytes; the split and changed-byte
// rows of handshake_data index into this layout.
const QByteArray GoodLine = "ZKQRECORDER/1 " + Secret + '\n';
constexpr int WaitMs = 10000;

QString rejection(const char *reason)
{
    return QStringLiteral("Recorder IPC connection rejected: %1").arg(QLatin1String(reason));
}

} // namespace

// Raw clients against the browser's end of the handshake.
class TestRecorderIpcServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void handshake_data();
    void handshake();
    void fifthClientAndLosers();
    void silentClientRefusedAfterItsTime();
    void earlyCloseForgottenSilently();
    void socketForItsOwnerOnly();

private:
    QLocalSocket *connectClient();

    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<RecorderIpcServer> m_server;
    std::vector<std::unique_ptr<QLocalSocket>> m_clients;
    // Filled by the server's callback; the tests only count the entries and never dereference
    // them.
    QList<QLocalSocket *> m_handedOver;
};

void TestRecorderIpcServer::init()
{
    m_log = std::make_unique<LogCapture>();
    m_handedOver.clear();
    // The callback appends to m_handedOver, so that list is emptied first. The last argument is
    // the time in milliseconds a silent client is given.
    m_server = std::make_unique<RecorderIpcServer>(
        Secret, [this](QLocalSocket *socket) { m_handedOver.append(socket); }, nullptr, 5000);
    const QString name = QStringLiteral("sablonet-recorder-")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(m_server->listen(LocalChannelName::resolve(name)));
}

void TestRecorderIpcServer::cleanup()
{
    // Clients close while the server still exists, and the log goes last, so messages written
    // while the server is destroyed still have their capture.
    m_clients.clear();
    m_server.reset();
    m_log.reset();
}

QLocalSocket *TestRecorderIpcServer::connectClient()
{
    // The vector holds pointers, so a client's address stays the same when later ones are added,
    // and it is valid until cleanup. The connection is only started here; callers wait for it.
    m_clients.push_back(std::make_unique<QLocalSocket>());
    QLocalSocket *client = m_clients.back().get();
    client->connectToServer(m_server->fullServerName());
    return client;
}

void TestRecorderIpcServer::handshake_data()
{
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("whole line") << QByteArrayList{GoodLine} << QString();
    // Pieces of 5, 40 and 34 bytes: the first break falls inside the prefix, the second inside the
    // secret.
    QTest::newRow("split line") << QByteArrayList{GoodLine.left(5), GoodLine.mid(5, 40),
                                                  GoodLine.mid(45)}
                                << QString();
    QTest::newRow("129 bytes without line feed")
        << QByteArrayList{QByteArray(129, 'a')} << rejection("authentication message too large");
    QTest::newRow("secret in capitals")
        << QByteArrayList{"ZKQRECORDER/1 " + Secret.toUpper() + '\n'}
        << rejection("invalid authentication");
    // Byte 40 is position 26 of the secret, an 'a'. The line keeps its length and form and differs
    // in content alone.
    QByteArray changed = GoodLine;
    changed[40] = 'x';
    QTest::newRow("one byte changed")
        << QByteArrayList{changed} << rejection("invalid authentication");
    QTest::newRow("carriage return before line feed")
        << QByteArrayList{"ZKQRECORDER/1 " + Secret + "\r\n"}
        << rejection("invalid authentication");
}

void TestRecorderIpcServer::handshake()
{
    QFETCH(QByteArrayList, parts);
    QFETCH(QString, refusal);
    QLocalSocket *client = connectClient();
    QVERIFY(client->waitForConnected(WaitMs));
    for (const QByteArray &part : parts) {
        client->write(part);
        client->flush();
        // Each part its own arrival: the server reads it before the next goes.
        client->waitForBytesWritten(WaitMs);
        QCoreApplication::processEvents();
    }
    if (refusal.isEmpty()) {
        // readAll returns only what has arrived, so the comparison waits for 17 bytes first.
        QTRY_VERIFY_WITH_TIMEOUT(client->bytesAvailable() >= 17, WaitMs);
        QCOMPARE(client->readAll(), RecorderIpcServer::AuthenticationReply);
        QCOMPARE(m_handedOver.size(), 1);
        QVERIFY(!m_server->isListening());
        QVERIFY(m_log->messagesContaining(QStringLiteral("rejected")).isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QLocalSocket::UnconnectedState, WaitMs);
        QCOMPARE(client->readAll(), QByteArray());
        QVERIFY(m_handedOver.isEmpty());
        QCOMPARE(m_log->messagesContaining(QStringLiteral("rejected")), QStringList{refusal});
    }
}

void TestRecorderIpcServer::fifthClientAndLosers()
{
    QList<QLocalSocket *> clients;
    for (int i = 0; i < 5; ++i) {
        clients.append(connectClient());
        QVERIFY(clients.last()->waitForConnected(WaitMs));
    }
    // The exact list shows that one client of the five was refused and the four earlier ones are
    // still waiting.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->messagesContaining(QStringLiteral("rejected")),
                              QStringList{rejection("extra connection")}, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(clients.last()->state(), QLocalSocket::UnconnectedState, WaitMs);
    clients.first()->write(GoodLine);
    clients.first()->flush();
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver.size(), 1, WaitMs);
    // Five clients less the extra one and the winner leave three.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_log->messagesContaining(QStringLiteral("recorder already authenticated")).size(), 3,
        WaitMs);
    for (int i = 1; i < 4; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(clients.at(i)->state(), QLocalSocket::UnconnectedState, WaitMs);
    QCOMPARE(clients.first()->state(), QLocalSocket::ConnectedState);
}

void TestRecorderIpcServer::silentClientRefusedAfterItsTime()
{
    QLocalSocket *client = connectClient();
    QVERIFY(client->waitForConnected(WaitMs));
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), QLocalSocket::UnconnectedState, 15000);
    // Not before its 5000 ms (less a coarse timer's 5 %).
    QVERIFY(elapsed.elapsed() >= 4500);
    QCOMPARE(m_log->messagesContaining(QStringLiteral("rejected")),
             QStringList{rejection("authentication timeout")});
}

void TestRecorderIpcServer::earlyCloseForgottenSilently()
{
    QLocalSocket *client = connectClient();
    QVERIFY(client->waitForConnected(WaitMs));
    // Ten bytes, "ZKQRECORDE", are no complete line, so nothing can be judged before the close.
    client->write(GoodLine.left(10));
    client->flush();
    client->disconnectFromServer();
    // The next one still gets its turn among at most four.
    QLocalSocket *next = connectClient();
    QVERIFY(next->waitForConnected(WaitMs));
    next->write(GoodLine);
    next->flush();
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOver.size(), 1, WaitMs);
    QVERIFY(m_log->messagesContaining(QStringLiteral("rejected")).isEmpty());
}

void TestRecorderIpcServer::socketForItsOwnerOnly()
{
    const QFileInfo socket(m_server->fullServerName());
    QVERIFY(socket.exists());
    // Only the read and write bits of group and others are masked, and none of them may be set.
    QCOMPARE(socket.permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(socket.ownerId(), uint(getuid()));
}

QTEST_GUILESS_MAIN(TestRecorderIpcServer)
#include "tst_recorderipcserver.moc"

/*
 * Tests the start-up handshake, in which the browser sends a READY line over a local socket and
 * goes on only after the line CONTINUE comes back. StartupServer plays the other side in the same
 * thread: a test sets its answer first, then calls the handshake, then looks at the result, the
 * error text, the bytes received and the number of connections. init() gives every test and data
 * row a new server on a new channel name. The failures covered are wrong, late, missing and
 * overlong answers, an unreachable or invalid channel and a message that is too large.
 */
#include "process/startup/readinesshandshake.h"

#include "session/localchannelname.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The case manager's start-up server as the test scripts it: it reads the
// readiness message up to its line feed, then sends the answer in pieces,
// each after its delay, and closes the connection when asked to.
class StartupServer : public QObject
{
public:
    // The delay counts from the sending of the piece before it, not from the start: {"CONT"},
    // {"INUE", 100}, {"\n", 100} is complete after about 200 ms.
    struct Piece
    {
        QByteArray bytes;
        int delayMs = 0;
    };

    QList<Piece> answer;
    bool closeAfterAnswer = false;
    QByteArray received;
    // Lets a test tell a handshake that failed after connecting from one that never connected.
    int connections = 0;

    // The name goes through LocalChannelName::resolve(), so tests hand the same short name to the
    // server and to the handshake.
    bool listen(const QString &name)
    {
        return m_server.listen(LocalChannelName::resolve(name));
    }

    StartupServer()
    {
        connect(&m_server, &QLocalServer::newConnection, this, [this] { accept(); });
    }

private:
    void accept()
    {
        QLocalSocket *socket = m_server.nextPendingConnection();
        ++connections;
        // A message may arrive in several reads, so the bytes are gathered and the answer starts
        // only once they end in a line feed.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            received.append(socket->readAll());
            if (received.endsWith('\n'))
                sendPiece(socket, 0);
        });
    }

    // Each timer sends one piece and schedules the next; index equal to the size ends the chain.
    // An empty answer gets there at once, which is how "closed without answer" closes without
    // sending a byte.
    void sendPiece(QLocalSocket *socket, int index)
    {
        if (index == answer.size()) {
            if (closeAfterAnswer)
                socket->disconnectFromServer();
            return;
        }
        // The socket is the timer's context object, so a piece still waiting is dropped when the
        // socket is destroyed.
        QTimer::singleShot(answer.at(index).delayMs, socket, [this, socket, index] {
            socket->write(answer.at(index).bytes);
            // Pushes the piece out now, so that pieces are not held back and sent together.
            socket->flush();
            sendPiece(socket, index + 1);
        });
    }

    QLocalServer m_server;
};

using Answer = QList<StartupServer::Piece>;

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestReadinessHandshake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readyMessageForm();
    void answers_data();
    void answers();
    void emptyChannelNeedsNoManager();
    void missingServerFailsAtOnce();
    void invalidChannelNameFails();
    void silentServerFailsAfterTimeout();
    void oversizedReadinessIsNotSent();

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<StartupServer> m_server;
    QString m_channel;
};

void TestReadinessHandshake::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Set before init() first listens, so that anything resolved against the runtime directory
    // lands in the temporary folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestReadinessHandshake::init()
{
    // Counts on across tests and rows (startup-1, startup-2, ...), so a new server never meets a
    // socket left under an earlier name.
    static int serial = 0;
    m_channel = QStringLiteral("startup-%1").arg(++serial);
    m_server = std::make_unique<StartupServer>();
    QVERIFY(m_server->listen(m_channel));
}

// A route exiting in Germany at a documentation address.
void TestReadinessHandshake::readyMessageForm()
{
    const QByteArray message =
        ReadinessHandshake::readyMessage(QStringLiteral("DE"), QStringLiteral("198.51.100.7"));
    QCOMPARE(message, QByteArray(R"(READY {"ciso2":"DE","ip":"198.51.100.7"})" "\n"));
    // 6 bytes for "READY " with its blank, 34 for the JSON and 1 for the line feed.
    QCOMPARE(message.size(), 41);
    // Unknown values stay in the message as empty strings; the keys are not dropped.
    QCOMPARE(ReadinessHandshake::readyMessage(QString(), QString()),
             QByteArray(R"(READY {"ciso2":"","ip":""})" "\n"));
}

void TestReadinessHandshake::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("continue") << Answer{{"CONTINUE\n"}} << false << true;
    // Closing after a complete line does no harm, whereas the same word without its line feed is
    // refused in a later row.
    QTest::newRow("continue, then closed") << Answer{{"CONTINUE\n"}} << true << true;
    QTest::newRow("continue in pieces")
        << Answer{{"CONT"}, {"INUE", 100}, {"\n", 100}} << false << true;
    QTest::newRow("lower case") << Answer{{"continue\n"}} << false << false;
    QTest::newRow("no line feed, then closed") << Answer{{"CONTINUE"}} << true << false;
    QTest::newRow("more after the answer") << Answer{{"CONTINUE\nSTOP\n"}} << false << false;
    QTest::newRow("something else") << Answer{{"ABORT\n"}} << false << false;
    // One byte above 128 with no line feed, so the answer is refused for its length.
    QTest::newRow("over 128 bytes without a line feed")
        << Answer{{QByteArray(129, 'C')}} << false << false;
    QTest::newRow("closed without answer") << Answer{} << true << false;
    // 3000 ms lies beyond the 1500 ms that answers() allows.
    QTest::newRow("too late") << Answer{{"CONTINUE\n", 3000}} << false << false;
}

void TestReadinessHandshake::answers()
{
    QFETCH(Answer, answer);
    QFETCH(bool, closeAfter);
    QFETCH(bool, confirmed);
    m_server->answer = answer;
    m_server->closeAfterAnswer = closeAfter;

    QString error;
    // The server runs in this same thread, so the call has to process events while it waits; if it
    // blocked, the connection would not be accepted and no row could succeed.
    const bool result = ReadinessHandshake::reportStartupReadiness(
        m_channel, QStringLiteral("DE"), QStringLiteral("198.51.100.7"), &error, 1500);

    QCOMPARE(result, confirmed);
    QCOMPARE(error, confirmed ? QString() : ReadinessHandshake::failureText());
    // The full message must have arrived exactly once in every row, including those where the
    // answer is refused.
    QCOMPARE(m_server->received,
             ReadinessHandshake::readyMessage(QStringLiteral("DE"), QStringLiteral("198.51.100.7")));
}

void TestReadinessHandshake::emptyChannelNeedsNoManager()
{
    QString error;
    QVERIFY(ReadinessHandshake::notifyAcquisitionManager(QString(), "READY {}\n", &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(m_server->connections, 0);
}

void TestReadinessHandshake::missingServerFailsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    QVERIFY(!ReadinessHandshake::notifyAcquisitionManager(QStringLiteral("nobody-listens"),
                                                          "READY {}\n", &error));
    QCOMPARE(error, ReadinessHandshake::failureText());
    // A generous bound that tolerates a slow machine but catches a call that keeps waiting for a
    // server to appear.
    QVERIFY(clock.elapsed() < 5000);
    // The failure text is optional.
    QVERIFY(!ReadinessHandshake::notifyAcquisitionManager(QStringLiteral("nobody-listens"),
                                                          "READY {}\n", nullptr));
}

void TestReadinessHandshake::invalidChannelNameFails()
{
    QString error;
    // A server is listening on m_channel, so zero connections shows that the name with "../" did
    // not reach it.
    QVERIFY(!ReadinessHandshake::notifyAcquisitionManager(QStringLiteral("../") + m_channel,
                                                          "READY {}\n", &error));
    QCOMPARE(error, ReadinessHandshake::failureText());
    QCOMPARE(m_server->connections, 0);
}

// The manager accepts but never answers: the handshake ends with the time-out
// and other events of the thread keep being served meanwhile.
void TestReadinessHandshake::silentServerFailsAfterTimeout()
{
    bool timerServed = false;
    // Due well within the 1000 ms wait, so it fires only if the handshake keeps the event loop
    // running.
    QTimer::singleShot(100, this, [&timerServed] { timerServed = true; });
    QElapsedTimer clock;
    clock.start();

    QVERIFY(!ReadinessHandshake::notifyAcquisitionManager(m_channel, "READY {}\n", nullptr, 1000));

    // The 100 ms below the time-out leave room for a timer that fires slightly early.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(timerServed);
    QCOMPARE(m_server->connections, 1);
}

void TestReadinessHandshake::oversizedReadinessIsNotSent()
{
    // The server would confirm if it were asked, so the failure can only come from the size of the
    // message: 1100 digits in place of a 12-character address make 1129 bytes. Zero connections
    // shows that it is refused before connecting.
    m_server->answer = {{"CONTINUE\n"}};
    QString error;
    QVERIFY(!ReadinessHandshake::reportStartupReadiness(m_channel, QStringLiteral("DE"),
                                                        QString(1100, QLatin1Char('1')), &error));
    QCOMPARE(error, ReadinessHandshake::failureText());
    QCOMPARE(m_server->connections, 0);
}

QTEST_GUILESS_MAIN(TestReadinessHandshake)
#include "tst_readinesshandshake.moc"

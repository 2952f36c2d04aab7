/*
 * Plays the server side of ReviewCloseChannel. The fixture listens on a local socket and names it
 * in the environment, connectChannel has a channel connect and keeps the accepted socket, and send
 * writes raw bytes into it. The channel's callback counts in m_closes, which the tests read
 * together with the disconnect seen at the server's end. The server has to listen before a channel
 * is made.
 */
#include "controller/reviewclosechannel.h"

#include "session/localchannelname.h"

#include "enginetestsupport.h"
#include "signalwait.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Goes both into the environment and into the path the server listens on; the two must match for
// the channel to find the server.
const char ChannelName[] = "review-close-test";

} // namespace

// The review's end of the case manager's review-close channel, against a
// server of the test's own in the owner-only channel folder.
class TestReviewCloseChannel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so no row sees
    // the server or channel of another.
    void init();
    void cleanup();

    void closesOnlyOnTheExactLine_data();
    void closesOnlyOnTheExactLine();
    void disconnectsOnceClosed();
    void nothingWithoutNameOrWhenDisabled_data();
    void nothingWithoutNameOrWhenDisabled();
    void absentServerIsNoError();

private:
    // The channel of a new review, accepted by the server.
    bool connectChannel();
    void send(const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QLocalServer> m_server;
    // Parent of the channels a test makes; resetting it deletes them.
    std::unique_ptr<QObject> m_owner;
    // The socket is a child of m_server, which deletes it, so this is a guarded pointer and not an
    // owner.
    QPointer<QLocalSocket> m_peer;
    // A count and not a flag, so that a second close would show.
    int m_closes = 0;
};

void TestReviewCloseChannel::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
    qputenv(ReviewCloseChannel::ServerEnv, ChannelName);
    m_server = std::make_unique<QLocalServer>();
    const QString path = LocalChannelName::resolve(QString::fromLatin1(ChannelName));
    QVERIFY(!path.isEmpty());
    QVERIFY(m_server->listen(path));
    m_owner = std::make_unique<QObject>();
    // One test object serves all rows, so the count has to start over here.
    m_closes = 0;
}

void TestReviewCloseChannel::cleanup()
{
    // The channel goes first, with the callback that holds this object, so it never sees the
    // server close. The server goes before the folder its socket lies in.
    m_owner.reset();
    m_server.reset();
    qunsetenv(ReviewCloseChannel::ServerEnv);
    m_runtime.reset();
}

bool TestReviewCloseChannel::connectChannel()
{
    if (!ReviewCloseChannel::connect(true, m_owner.get(), [this] { ++m_closes; }))
        return false;
    if (!m_server->waitForNewConnection(10000))
        return false;
    m_peer = m_server->nextPendingConnection();
    return m_peer;
}

void TestReviewCloseChannel::send(const QByteArray &bytes)
{
    m_peer->write(bytes);
    // Writing only fills the socket's buffer; flushing sends what fits at once, and the event loop
    // sends any rest of the overlong rows.
    m_peer->flush();
}

void TestReviewCloseChannel::closesOnlyOnTheExactLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closes");
    QTest::newRow("the close line") << QByteArray("close-review\n") << true;
    QTest::newRow("after another line") << QByteArray("hello\nclose-review\n") << true;
    QTest::newRow("without the line feed") << QByteArray("close-review") << false;
    QTest::newRow("with more on the line") << QByteArray("close-review now\n") << false;
    // The carriage return belongs to the line, which therefore differs from the close line.
    QTest::newRow("carriage return") << QByteArray("close-review\r\n") << false;
    QTest::newRow("upper case") << QByteArray("CLOSE-REVIEW\n") << false;
    // The tail of a line longer than the read buffer is still that line.
    QTest::newRow("tail of an overlong line")
        << QByteArray(ReviewCloseChannel::MaxLineBytes, 'x') + "close-review\n" << false;
    // Three buffers' worth of one line: skipping has to last over several reads and stop at the
    // line feed, so that the next line is judged afresh.
    QTest::newRow("after an overlong line")
        << QByteArray(3 * ReviewCloseChannel::MaxLineBytes, 'x') + "\nclose-review\n" << true;
}

// A line that does not close leaves the channel waiting: a close line that
// follows it still closes.
void TestReviewCloseChannel::closesOnlyOnTheExactLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closes);
    QVERIFY(connectChannel());
    send(bytes);
    if (closes) {
        QVERIFY(SignalWait::until(m_peer.data(), &QLocalSocket::disconnected,
                                  [this] { return m_closes > 0; }, 10000));
        QCOMPARE(m_closes, 1);
        return;
    }
    // A call that must not happen gives nothing to wait for, so the channel gets a fixed second to
    // read the bytes.
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(m_closes, 0);
    // The leading line feed ends a line left open. For the row without one it completes that row's
    // own close-review, which then closes, and the count of 1 shows the second is not acted on.
    send("\nclose-review\n");
    QVERIFY(SignalWait::until(m_peer.data(), &QLocalSocket::disconnected,
                              [this] { return m_closes > 0; }, 10000));
    QCOMPARE(m_closes, 1);
}

void TestReviewCloseChannel::disconnectsOnceClosed()
{
    QVERIFY(connectChannel());
    // Has to be set before the bytes go out; the test also fails if this message never comes.
    QTest::ignoreMessage(QtInfoMsg, "Acquisition review close requested by the main window");
    send("close-review\nclose-review\n");
    QVERIFY(SignalWait::until(m_peer.data(), &QLocalSocket::disconnected, [this] {
        // Waits for the state and not for the count, as the disconnect itself is under test here.
        return m_peer->state() == QLocalSocket::UnconnectedState;
    }, 10000));
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(m_closes, 1);
}

void TestReviewCloseChannel::nothingWithoutNameOrWhenDisabled_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("enabled");
    // The name is valid and its server listens, so only the flag holds the connection back.
    QTest::newRow("disabled") << QByteArray(ChannelName) << false;
    QTest::newRow("empty name") << QByteArray() << true;
    QTest::newRow("name leaving the channel folder") << QByteArray("../elsewhere") << true;
}

void TestReviewCloseChannel::nothingWithoutNameOrWhenDisabled()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, enabled);
    qputenv(ReviewCloseChannel::ServerEnv, name);
    // Only the "../elsewhere" row gets here: a name that is given but refused must leave a
    // warning.
    if (!name.isEmpty() && enabled)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Review close channel unavailable:")));
    QVERIFY(!ReviewCloseChannel::connect(enabled, m_owner.get(), [this] { ++m_closes; }));
    QVERIFY(!m_server->waitForNewConnection(200));
}

void TestReviewCloseChannel::absentServerIsNoError()
{
    // The name stays valid but nobody listens. The channel object is still returned, so a null
    // result means disabled or without a usable name, not an unreachable server.
    m_server->close();
    QPointer<ReviewCloseChannel> channel =
        ReviewCloseChannel::connect(true, m_owner.get(), [this] { ++m_closes; });
    QVERIFY(channel);
    QCOMPARE(channel->parent(), m_owner.get());
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(m_closes, 0);
}

QTEST_GUILESS_MAIN(TestReviewCloseChannel)
#include "tst_reviewclosechannel.moc"

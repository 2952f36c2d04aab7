/*
 * Checks authenticateControlChannel() against a real local socket server, for its answers as well
 * as its early refusals. BrowserEnd plays the peer on a second thread: it listens, reads one line,
 * answers or drops the connection, then waits for the other side to leave. The test thread starts
 * it, waits until it listens, runs the handshake, aborts its own socket and joins the thread
 * before it reads what arrived. The tests of bad arguments and of a missing server start no peer,
 * as the call has to fail without one.
 */
#include "channel/channelauthentication.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// 64 lower-case hexadecimal digits. The half made of letters is what lets toUpper() give a
// different key for the upper-case row.
const QByteArray secret = QByteArray(32, 'a') + QByteArray(32, '7');
const QByteArray accepted = QByteArrayLiteral("ZKQRECORDER/1 OK\n");
constexpr int generousMs = 20000;

// The browser's end on a thread of its own, as the recorder's handshake
// blocks: takes one connection, reads the handshake line, then answers with
// `answer` (nothing when empty) and keeps the connection until the peer leaves
// or `holdOpen` ends.
class BrowserEnd : public QThread
{
public:
    BrowserEnd(const QString &path, const QByteArray &answer) : m_path(path), m_answer(answer) {}

    QByteArray received;
    bool listening = false;

protected:
    void run() override
    {
        QLocalServer server;
        listening = server.listen(m_path);
        // Released after `listening` is set, and also when listen() fails, so that
        // waitUntilListening() reads a settled value and does not block for good.
        m_ready.release();
        if (!listening || !server.waitForNewConnection(generousMs))
            return;
        QLocalSocket *socket = server.nextPendingConnection();
        while (!received.contains('\n') && socket->waitForReadyRead(generousMs))
            received += socket->readAll();
        if (!m_answer.isEmpty()) {
            socket->write(m_answer);
            socket->waitForBytesWritten(generousMs);
        } else {
            // The connection is dropped only after the line was read, so `received` can be
            // compared for this row as for the others.
            socket->disconnectFromServer();
        }
        socket->waitForDisconnected(generousMs);
    }

public:
    // Takes the single release made by run(), so a second call would block.
    bool waitUntilListening()
    {
        m_ready.acquire();
        return listening;
    }

private:
    QString m_path;
    QByteArray m_answer;
    QSemaphore m_ready;
};

} // namespace

class TestChannelAuthentication : public QObject
{
    Q_OBJECT

private slots:
    void answerDecides_data();
    void answerDecides();
    void refusedWithoutConnecting_data();
    void refusedWithoutConnecting();
    void missingServerFails();

private:
    QTemporaryDir m_folder;
};

void TestChannelAuthentication::answerDecides_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("authenticated");
    QTest::newRow("exact answer") << accepted << true;
    QTest::newRow("extra blank") << QByteArray("ZKQRECORDER/1  OK\n") << false;
    QTest::newRow("other case") << QByteArray("zkqrecorder/1 ok\n") << false;
    QTest::newRow("negative answer") << QByteArray("ZKQRECORDER/1 NO\n") << false;
    // No newline ends these 200 bytes and the browser end stays connected, so the refusal cannot
    // rest on a line end or a disconnect.
    QTest::newRow("overlong line") << QByteArray(200, 'x') << false;
    QTest::newRow("dropped without answer") << QByteArray() << false;
}

void TestChannelAuthentication::answerDecides()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, authenticated);
    QVERIFY(m_folder.isValid());
    const QString path = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag())
                                               .replace(QLatin1Char(' '), QLatin1Char('-')));
    BrowserEnd browser(path, answer);
    browser.start();
    QVERIFY(browser.waitUntilListening());

    QLocalSocket socket;
    QCOMPARE(authenticateControlChannel(socket, path, secret, generousMs), authenticated);
    QCOMPARE(socket.state() == QLocalSocket::ConnectedState, authenticated);
    // After an accepted handshake this ends the browser's waitForDisconnected(); without it the
    // join below would last until that wait runs out after 20 s.
    socket.abort();
    QVERIFY(browser.wait(generousMs * 2));
    QCOMPARE(browser.received, "ZKQRECORDER/1 " + secret + "\n");
    // 14 bytes up to and including the blank, 64 of the secret and the newline make 79.
    QCOMPARE(browser.received.size(), 79);
}

void TestChannelAuthentication::refusedWithoutConnecting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("timeoutMs");
    const QString somewhere = QStringLiteral("/nonexistent/recorder-channel");
    QTest::newRow("no server name") << QString() << secret << generousMs;
    QTest::newRow("upper-case secret") << somewhere << secret.toUpper() << generousMs;
    QTest::newRow("short secret") << somewhere << secret.left(63) << generousMs;
    QTest::newRow("long secret") << somewhere << secret + 'a' << generousMs;
    QTest::newRow("no time") << somewhere << secret << 0;
}

void TestChannelAuthentication::refusedWithoutConnecting()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, key);
    QFETCH(int, timeoutMs);
    QLocalSocket socket;
    QVERIFY(!authenticateControlChannel(socket, name, key, timeoutMs));
    QCOMPARE(socket.state(), QLocalSocket::UnconnectedState);
    // A socket that never failed reports UnknownSocketError. A try at the nonexistent path would
    // have left another error, so this shows that no connection was even attempted.
    QCOMPARE(socket.error(), QLocalSocket::UnknownSocketError);
}

void TestChannelAuthentication::missingServerFails()
{
    QLocalSocket socket;
    QVERIFY(!authenticateControlChannel(socket, m_folder.filePath(QStringLiteral("none")), secret,
                                        generousMs));
    QCOMPARE(socket.state(), QLocalSocket::UnconnectedState);
}

QTEST_GUILESS_MAIN(TestChannelAuthentication)
#include "tst_channelauthentication.moc"

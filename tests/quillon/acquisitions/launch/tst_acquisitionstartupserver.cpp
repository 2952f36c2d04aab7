#include "acquisitions/launch/acquisitionstartupserver.h"

#include "logcapture.h"

#include "session/localchannelname.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Outcome { Ready, Recording, InvalidRequest, InvalidLocation, Silent };

const QByteArray Location = R"({"ip":"203.0.113.9","ciso2":"NL"})";
const QByteArray Ready = "READY " + Location + "\n";

// A READY message of exactly the given size, padded through a member the
// manager ignores.
QByteArray readyOfSize(int size)
{
    const QByteArray head = R"(READY {"ip":"198.51.100.4","ciso2":"FR","pad":")";
    const QByteArray tail = "\"}\n";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// The browser's side of one message: connects, writes the parts one by one,
// each read by the server before the next goes, and collects the answer.
class Client
{
public:
    explicit Client(const AcquisitionStartupServer &server)
    {
        m_socket.connectToServer(LocalChannelName::resolve(server.name()));
    }

    bool isConnected() { return m_socket.waitForConnected(5000); }

    void send(const QList<QByteArray> &parts)
    {
        for (const QByteArray &part : parts) {
            m_socket.write(part);
            m_socket.waitForBytesWritten(5000);
            // The server reads from this thread's event loop.
            QCoreApplication::processEvents();
        }
    }

    // Everything the server sent until it closed the connection.
    QByteArray answer()
    {
        QSignalSpy closed(&m_socket, &QLocalSocket::disconnected);
        if (m_socket.state() != QLocalSocket::UnconnectedState)
            closed.wait(15000);
        return m_socket.readAll();
    }

    QLocalSocket &socket() { return m_socket; }

private:
    QLocalSocket m_socket;
};

} // namespace

Q_DECLARE_METATYPE(Outcome)

// The start-up channel's server as the browser meets it, from a client of the
// test's own: complete messages reach the owner, who answers; everything else
// is cut off without an answer, with the warning the case calls for.
class TestAcquisitionStartupServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nameAndChannelFolder();
    void messages_data();
    void messages();
    void closedGateAbortsConnections();
    void closedServerTakesNoConnection();
    void unfinishedMessageIsCutOff();

private:
    QTemporaryDir m_runtime;
};

void TestAcquisitionStartupServer::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

// Both sides resolve the plain name into the owner-only channel folder.
void TestAcquisitionStartupServer::nameAndChannelFolder()
{
    AcquisitionStartupServer first([](const AcquisitionStartupServer &) { return true; });
    AcquisitionStartupServer second([](const AcquisitionStartupServer &) { return true; });
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    const QRegularExpression form(QStringLiteral("^zkq-acq-[0-9a-f]{32}$"));
    QVERIFY2(form.match(first.name()).hasMatch(), qPrintable(first.name()));
    QVERIFY(first.name() != second.name());
    const QString folder = m_runtime.filePath(LocalChannelName::FolderName);
    QVERIFY(QFileInfo(QDir(folder).filePath(first.name())).exists());
    QCOMPARE(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions());
}

void TestAcquisitionStartupServer::messages_data()
{
    QTest::addColumn<bool>("readyAccepted");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("location");

    const QString nl = QStringLiteral("NL : 203.0.113.9");
    QTest::newRow("READY") << false << QList<QByteArray>{Ready} << Outcome::Ready << nl;
    QTest::newRow("READY in three parts")
        << false << QList<QByteArray>{"REA", "DY " + Location.left(10), Location.mid(10) + "\n"}
        << Outcome::Ready << nl;
    QTest::newRow("READY of 1024 bytes") << false << QList<QByteArray>{readyOfSize(1024)}
                                         << Outcome::Ready << QStringLiteral("FR : 198.51.100.4");
    QTest::newRow("empty texts") << false
                                 << QList<QByteArray>{R"(READY {"ip":"","ciso2":""})"
                                                      "\n"}
                                 << Outcome::Ready << QStringLiteral(" : ");
    QTest::newRow("READY of 1025 bytes")
        << false << QList<QByteArray>{readyOfSize(1025)} << Outcome::InvalidRequest << QString();
    QTest::newRow("RECORDING first")
        << false << QList<QByteArray>{"RECORDING\n"} << Outcome::InvalidRequest << QString();
    QTest::newRow("foreign request") << false << QList<QByteArray>{"GET / HTTP/1.1\r\n"}
                                     << Outcome::InvalidRequest << QString();
    QTest::newRow("bytes after the line feed")
        << false << QList<QByteArray>{Ready + "x"} << Outcome::InvalidLocation << QString();
    QTest::newRow("two line feeds")
        << false << QList<QByteArray>{Ready + "\n"} << Outcome::InvalidLocation << QString();
    QTest::newRow("JSON array") << false << QList<QByteArray>{"READY [\"NL\"]\n"}
                                << Outcome::InvalidLocation << QString();
    QTest::newRow("invalid JSON") << false << QList<QByteArray>{"READY {\"ip\":\n"}
                                  << Outcome::InvalidLocation << QString();
    QTest::newRow("no ciso2") << false
                              << QList<QByteArray>{R"(READY {"ip":"203.0.113.9"})"
                                                   "\n"}
                              << Outcome::InvalidLocation << QString();
    QTest::newRow("numeric ip") << false
                                << QList<QByteArray>{R"(READY {"ip":7,"ciso2":"NL"})"
                                                     "\n"}
                                << Outcome::InvalidLocation << QString();
    QTest::newRow("RECORDING after READY")
        << true << QList<QByteArray>{"RECORDING\n"} << Outcome::Recording << QString();
    QTest::newRow("RECORDING in two parts")
        << true << QList<QByteArray>{"RECOR", "DING\n"} << Outcome::Recording << QString();
    QTest::newRow("second READY") << true << QList<QByteArray>{Ready} << Outcome::Silent
                                  << QString();
    QTest::newRow("RECORDING and more")
        << true << QList<QByteArray>{"RECORDING\nx"} << Outcome::Silent << QString();
}

// The owner answers what reaches it, as the controller does.
void TestAcquisitionStartupServer::messages()
{
    QFETCH(bool, readyAccepted);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(Outcome, outcome);
    QFETCH(QString, location);

    AcquisitionStartupServer server([](const AcquisitionStartupServer &) { return true; });
    QVERIFY(server.listen());
    if (readyAccepted)
        server.setReadyAccepted();
    QStringList locations;
    int recordings = 0;
    connect(&server, &AcquisitionStartupServer::readyReceived, this,
            [&locations](QLocalSocket *socket, const QString &country, const QString &address) {
                locations << country + QStringLiteral(" : ") + address;
                QVERIFY(AcquisitionStartupServer::acknowledge(socket));
            });
    connect(&server, &AcquisitionStartupServer::recordingReceived, this,
            [&recordings](QLocalSocket *socket) {
                ++recordings;
                QVERIFY(AcquisitionStartupServer::acknowledge(socket));
            });
    LogCapture logs;
    Client client(server);
    QVERIFY(client.isConnected());
    client.send(parts);
    const QByteArray answer = client.answer();

    const bool answered = outcome == Outcome::Ready || outcome == Outcome::Recording;
    QCOMPARE(answer, answered ? QByteArray("CONTINUE\n") : QByteArray());
    QCOMPARE(locations, outcome == Outcome::Ready ? QStringList{location} : QStringList());
    QCOMPARE(recordings, outcome == Outcome::Recording ? 1 : 0);
    QCOMPARE(logs.messagesContaining("Rejected invalid acquisition startup request").size(),
             outcome == Outcome::InvalidRequest ? 1 : 0);
    QCOMPARE(logs.messagesContaining("Rejected invalid acquisition startup location").size(),
             outcome == Outcome::InvalidLocation ? 1 : 0);
}

// Another launch's connection, or one when no RECORDING is awaited: cut off
// before anything is read.
void TestAcquisitionStartupServer::closedGateAbortsConnections()
{
    bool open = false;
    AcquisitionStartupServer server([&open](const AcquisitionStartupServer &) { return open; });
    QVERIFY(server.listen());
    QSignalSpy ready(&server, &AcquisitionStartupServer::readyReceived);
    Client client(server);
    QVERIFY(client.isConnected());
    client.send({Ready});
    QCOMPARE(client.answer(), QByteArray());
    QCOMPARE(ready.size(), 0);
}

void TestAcquisitionStartupServer::closedServerTakesNoConnection()
{
    AcquisitionStartupServer server([](const AcquisitionStartupServer &) { return true; });
    QVERIFY(server.listen());
    server.close();
    Client client(server);
    QVERIFY(!client.isConnected());
}

// A browser that never finishes its message does not hold the connection.
void TestAcquisitionStartupServer::unfinishedMessageIsCutOff()
{
    AcquisitionStartupServer server([](const AcquisitionStartupServer &) { return true; });
    QVERIFY(server.listen());
    QSignalSpy ready(&server, &AcquisitionStartupServer::readyReceived);
    Client client(server);
    QVERIFY(client.isConnected());
    client.send({"READY {"});
    QSignalSpy closed(&client.socket(), &QLocalSocket::disconnected);
    QVERIFY(closed.wait(AcquisitionStartupServer::ConnectionTimeoutMs + 5000));
    QCOMPARE(client.socket().readAll(), QByteArray());
    QCOMPARE(ready.size(), 0);
}

QTEST_GUILESS_MAIN(TestAcquisitionStartupServer)
#include "tst_acquisitionstartupserver.moc"

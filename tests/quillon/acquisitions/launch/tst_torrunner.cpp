/*
 * Starts TorRunner with the installed tor, a recording tool, a missing program and a linked
 * folder, and watches the results from outside. The evidence is the torrc file, folder
 * permissions, captured log messages, /proc and the SOCKS port itself. The application proxy is
 * state shared by the whole process, so init puts a known one in place before each test and the
 * tests compare against it. The network must be entered in initTestCase, before a runner is
 * started.
 */
#include "acquisitions/launch/torrunner.h"

#include "inheriteddescriptorprobe.h"
#include "logcapture.h"
#include "loopbacknetwork.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A recognisable proxy of another type than the runner sets, so finding it again proves that the
// earlier proxy was given back and not merely cleared.
const QNetworkProxy Untouched{QNetworkProxy::HttpProxy, "untouched.test", 1};

// Port 0 lets the system choose. The server closes on return, which leaves the port for tor to
// bind; 0 comes back if listening failed.
quint16 freePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

// Whether a SOCKS 5 server answers a greeting offering no authentication.
bool socksAnswers(quint16 port)
{
    QTcpSocket socket;
    // Without this the socket would use the application proxy, which during the run is the very
    // port being probed.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return false;
    // SOCKS version 5, one method offered, method 0 for no authentication. The reply expected
    // below repeats the version and picks that method.
    socket.write(QByteArray::fromHex("050100"));
    // The two reply bytes may come separately. A timeout or a closed connection ends the loop, and
    // the short read then fails the comparison.
    while (socket.bytesAvailable() < 2 && socket.waitForReadyRead(2000)) {
    }
    return socket.read(2) == QByteArray::fromHex("0500");
}

QFileDevice::Permissions ownerOnly()
{
    // On Unix, Qt reports the rights of the file's owner and of the current user as separate
    // flags. Both sets are needed for an exact match on a folder that this process owns.
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
           | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

} // namespace

// The system's tor run for a Tor acquisition, in a network of the test's own
// where it can listen but reach nothing: its SOCKS port answers and is the
// application proxy while it runs; stopping ends it cleanly and gives the
// proxy back. A tor that cannot start is only logged.
class TestTorRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listensUntilStopped();
    void holdsOnlyItsStandardStreams();
    void missingProgramIsOnlyLogged();
    void linkedFolderIsRefused();

private:
    QTemporaryDir m_dir;
};

void TestTorRunner::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A missing tor fails the run, while a network that cannot be set up only skips it. Either way
    // no test function runs.
    QVERIFY2(QFileInfo(QString::fromLatin1(TorSettings::DefaultProgram)).isExecutable(),
             "tor is not installed");
    QString error;
    if (!enterLoopbackOnlyNetwork(&error))
        QSKIP(qPrintable("No private network for tor: " + error));
}

void TestTorRunner::init()
{
    QNetworkProxy::setApplicationProxy(Untouched);
}

void TestTorRunner::listensUntilStopped()
{
    TorSettings settings;
    settings.port = freePort();
    // Also catches the 0 that freePort returns on failure.
    QVERIFY(settings.port > 1024);
    // Below folders that do not exist yet, with a blank in the path.
    const QString folder = m_dir.filePath("app data/sablonet.example/tor");
    LogCapture logs;
    // Set before the start, so that the child would inherit it if the runner passed its own
    // environment on unchanged.
    qputenv("NORVA_TOKEN", "manager-token");
    TorRunner runner(settings, folder);
    QVERIFY(runner.start());
    qunsetenv("NORVA_TOKEN");

    QCOMPARE(QFile::permissions(folder), ownerOnly());
    QCOMPARE(QFile::permissions(folder + "/data"), ownerOnly());
    // Compares the whole file, so an additional option fails too. The data folder is in quotes
    // because its path contains a blank.
    QCOMPARE(readFile(runner.torrcPath()),
             "SocksPort 127.0.0.1:" + QByteArray::number(settings.port) + "\nDataDirectory \""
                 + QFile::encodeName(folder) + "/data\"\n");
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(proxy.hostName(), QStringLiteral("127.0.0.1"));
    QCOMPARE(proxy.port(), settings.port);
    // The proxy is already set at this point, but tor opens its port some time after start has
    // returned, hence the repeated tries.
    QTRY_VERIFY_WITH_TIMEOUT(socksAnswers(settings.port), 60000);
    QVERIFY(runner.isRunning());
    // An outside tool: none of the session's secrets.
    const QByteArray environment =
        readFile(QStringLiteral("/proc/%1/environ").arg(runner.processId()));
    // Shows that the environment was really read; an empty result would pass the next check for
    // the wrong reason.
    QVERIFY(environment.contains("PATH="));
    QVERIFY(!environment.contains("manager-token"));

    runner.stop();
    // Checked without waiting: when stop returns, the process has to be gone and the proxy
    // restored.
    QVERIFY(!runner.isRunning());
    QCOMPARE(QNetworkProxy::applicationProxy(), Untouched);
    QCOMPARE(logs.messagesContaining("_torProcess finished").size(), 1);
    QCOMPARE(logs.messagesContaining("exitCode: 0 exitStatus: NormalExit").size(), 1);
    QVERIFY(logs.messagesContaining("Tor process failed").isEmpty());
    QVERIFY(!socksAnswers(settings.port));
}

// Tor sees none of the manager's sockets and database files.
void TestTorRunner::holdsOnlyItsStandardStreams()
{
    QVERIFY(QDir().mkpath(m_dir.filePath("probe")));
    const InheritedDescriptorProbe probe(m_dir.filePath("probe"));
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    TorSettings settings;
    // The probe's tool runs in place of tor and records the descriptors it was started with. It
    // does so in its own process, so the result is awaited below.
    settings.program = probe.tool();
    settings.port = freePort();
    TorRunner runner(settings, m_dir.filePath("probe/tor"));
    QVERIFY(runner.start());
    QTRY_VERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
}

void TestTorRunner::missingProgramIsOnlyLogged()
{
    TorSettings settings;
    settings.program = m_dir.filePath("no-tor");
    settings.port = freePort();
    LogCapture logs;
    // Has to be announced before the message is logged. An announced message that never comes
    // fails the test, so this is a check as well.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Tor process failed; error=FailedToStart "));
    QTest::ignoreMessage(QtCriticalMsg, "");
    TorRunner runner(settings, m_dir.filePath("missing-program/tor"));
    // True although the program does not exist: the failure is reported later, through the log
    // only.
    QVERIFY(runner.start());
    QTRY_COMPARE(logs.messagesContaining("Tor process failed; error=FailedToStart").size(), 1);
    // The launch goes on through the route it was given.
    QCOMPARE(QNetworkProxy::applicationProxy().port(), settings.port);
    runner.stop();
    QCOMPARE(QNetworkProxy::applicationProxy(), Untouched);
}

void TestTorRunner::linkedFolderIsRefused()
{
    QVERIFY(QDir().mkpath(m_dir.filePath("elsewhere")));
    QVERIFY(QFile::link(m_dir.filePath("elsewhere"), m_dir.filePath("linked")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Cannot prepare the Tor folder: "));
    TorRunner runner(TorSettings(), m_dir.filePath("linked"));
    // Unlike a missing program, a folder that is a link makes start itself fail, before the proxy
    // is changed.
    QVERIFY(!runner.start());
    QVERIFY(!runner.isRunning());
    QCOMPARE(QNetworkProxy::applicationProxy(), Untouched);
    // Nothing was written through the link into the folder behind it.
    QVERIFY(QDir(m_dir.filePath("elsewhere")).isEmpty());
}

QTEST_GUILESS_MAIN(TestTorRunner)
#include "tst_torrunner.moc"

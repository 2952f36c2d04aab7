#include "workspace/browserprocess.h"
#include "workspace/workspacebase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace {

// A net for a fault only: every wait ends on a signal.
constexpr int faultTimeoutMs = 60000;
constexpr quint64 mebibyte = 1024 * 1024;

QByteArray message(const char *action)
{
    return QByteArray("{\n    \"action\": \"") + action + "\"\n}\n";
}

QJsonObject parseHello(const QByteArray &line)
{
    if (!line.startsWith("hello "))
        return {};
    return QJsonDocument::fromJson(line.mid(6)).object();
}

bool waitUntil(QObject *sender, const char *signal, const std::function<bool()> &done)
{
    QSignalSpy spy(sender, signal);
    while (!done()) {
        if (!spy.wait(faultTimeoutMs))
            return false;
    }
    return true;
}

// The host's side: records everything the browser program sends.
class HostProcess : public BrowserProcess
{
    Q_OBJECT

public:
    HostProcess(BrowserInstanceBase *instance, const QString &windowName)
        : BrowserProcess(instance)
    {
        m_windowName = windowName;
    }

    QByteArray read() const { return m_read; }

signals:
    void dataRead();

public slots:
    void proceessData() override
    {
        auto *socket = qobject_cast<QLocalSocket *>(sender());
        m_read += socket->readAll();
        emit dataRead();
    }

private:
    QByteArray m_read;
};

// A client of the test's own, for what arrives on one connection.
class Client
{
public:
    explicit Client(const QString &serverName) { m_socket.connectToServer(serverName); }

    bool connected() { return m_socket.waitForConnected(faultTimeoutMs); }
    QByteArray received() const { return m_received; }
    QLocalSocket *socket() { return &m_socket; }

    bool waitForBytes(qsizetype size)
    {
        return waitUntil(&m_socket, SIGNAL(readyRead()), [&] {
            m_received += m_socket.readAll();
            return m_received.size() >= size;
        });
    }

    bool waitForEnd()
    {
        return waitUntil(&m_socket, SIGNAL(disconnected()), [&] {
            m_received += m_socket.readAll();
            return m_socket.state() == QLocalSocket::UnconnectedState;
        });
    }

private:
    QLocalSocket m_socket;
    QByteArray m_received;
};

} // namespace

class TestBrowserProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actionMessages_data();
    void actionMessages();
    void nothingSentWithoutClient();
    void secondConnectionReplacesFirst();
    void serverStartedAgain();
    void socketIsOwnersOnly();
    void failedListenIsLogged();
    void startAndClose();
    void missingProgram();
    void memoryOfTheProcessTree();
    void crashedProgram_data();
    void crashedProgram();
    void serverGoesWithTheHost();
    void instanceGivesIdentity();

private:
    QString serverName() const { return m_prefix + m_windowName; }
    // The host greets a client of its own only once it has taken its connection.
    bool greet(Client &client);
    QProcessEnvironment standInEnvironment(int children, int mebibytes) const;
    QJsonObject waitForHello();
    bool waitForExited(QSignalSpy &exited, int count);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WorkspaceBase> m_instance;
    HostProcess *m_host = nullptr;
    QString m_prefix;
    const QString m_windowName = QStringLiteral("w7");
};

void TestBrowserProcess::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prefix = m_dir->filePath(QStringLiteral("browser-"));
    m_instance = std::make_unique<WorkspaceBase>();
    m_host = new HostProcess(m_instance.get(), m_windowName);
}

void TestBrowserProcess::cleanup()
{
    m_instance.reset();
    m_dir.reset();
}

bool TestBrowserProcess::greet(Client &client)
{
    if (!client.connected())
        return false;
    const QByteArray before = m_host->read();
    client.socket()->write("hello");
    return waitUntil(m_host, SIGNAL(dataRead()),
                     [&] { return m_host->read() == before + "hello"; });
}

QProcessEnvironment TestBrowserProcess::standInEnvironment(int children, int mebibytes) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STANDIN_SERVER_PREFIX"), m_prefix);
    environment.insert(QStringLiteral("STANDIN_REPORT"),
                       m_dir->filePath(QStringLiteral("report")));
    environment.insert(QStringLiteral("STANDIN_CHILDREN"), QString::number(children));
    environment.insert(QStringLiteral("STANDIN_TOUCH_MIB"), QString::number(mebibytes));
    return environment;
}

// The stand-in's first line: its arguments, window name variable and id.
QJsonObject TestBrowserProcess::waitForHello()
{
    if (!waitUntil(m_host, SIGNAL(dataRead()), [&] { return m_host->read().contains('\n'); }))
        return {};
    const QByteArray line = m_host->read().left(m_host->read().indexOf('\n'));
    return parseHello(line);
}

bool TestBrowserProcess::waitForExited(QSignalSpy &exited, int count)
{
    while (exited.count() < count) {
        if (!exited.wait(faultTimeoutMs))
            return false;
    }
    return true;
}

void TestBrowserProcess::actionMessages_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("UpdateData") << int(BrowserProcess::UpdateData) << message("update");
    QTest::newRow("UpdateTheme") << int(BrowserProcess::UpdateTheme) << message("updateTheme");
    QTest::newRow("UpdateBookmarklets")
        << int(BrowserProcess::UpdateBookmarklets) << message("UpdateBookmarklets");
    QTest::newRow("UpdateRegex") << int(BrowserProcess::UpdateRegex) << message("UpdateRegex");
    QTest::newRow("StartEdit") << int(BrowserProcess::StartEdit) << message("start_edit");
    QTest::newRow("EndEdit") << int(BrowserProcess::EndEdit) << message("end_edit");
    QTest::newRow("out of range") << 9 << message("updateTheme");
}

void TestBrowserProcess::actionMessages()
{
    QFETCH(int, action);
    QFETCH(QByteArray, expected);

    m_host->StartServer(m_prefix);
    Client client(serverName());
    QVERIFY(greet(client));
    m_host->update(BrowserProcess::UpdateAction(action));
    QVERIFY(client.waitForBytes(expected.size()));
    QCOMPARE(client.received(), expected);
}

void TestBrowserProcess::nothingSentWithoutClient()
{
    m_host->StartServer(m_prefix);
    m_host->update(BrowserProcess::UpdateData);
    Client client(serverName());
    QVERIFY(greet(client));
    m_host->update(BrowserProcess::EndEdit);
    const QByteArray expected = message("end_edit");
    QVERIFY(client.waitForBytes(expected.size()));
    QCOMPARE(client.received(), expected);
}

void TestBrowserProcess::secondConnectionReplacesFirst()
{
    m_host->StartServer(m_prefix);
    Client first(serverName());
    QVERIFY(greet(first));
    Client second(serverName());
    QVERIFY(greet(second));

    m_host->update(BrowserProcess::UpdateRegex);
    m_host->destroy();
    const QByteArray expected = message("UpdateRegex") + message("close");
    QVERIFY(second.waitForBytes(expected.size()));
    QCOMPARE(second.received(), expected);
    // The first connection goes with the server, having received nothing.
    QVERIFY(first.waitForEnd());
    QCOMPARE(first.received(), QByteArray());
}

void TestBrowserProcess::serverStartedAgain()
{
    m_host->StartServer(m_prefix);
    Client first(serverName());
    QVERIFY(greet(first));
    // The name is free again and the old connection goes with the old server.
    m_host->StartServer(m_prefix);
    QVERIFY(first.waitForEnd());
    Client second(serverName());
    QVERIFY(greet(second));
    m_host->update(BrowserProcess::UpdateData);
    const QByteArray expected = message("update");
    QVERIFY(second.waitForBytes(expected.size()));
    QCOMPARE(second.received(), expected);
}

void TestBrowserProcess::socketIsOwnersOnly()
{
    m_host->StartServer(m_prefix);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(serverName()).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
}

void TestBrowserProcess::failedListenIsLogged()
{
    m_prefix = m_dir->filePath(QStringLiteral("missing/browser-"));
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression(QStringLiteral("^Unable to start the server: .+\\.$")));
    m_host->StartServer(m_prefix);
    m_host->update(BrowserProcess::UpdateData);
    m_host->destroy();
}

void TestBrowserProcess::startAndClose()
{
    m_host->StartServer(m_prefix);
    QSignalSpy exited(m_host, &BrowserProcess::exited);
    QProcessEnvironment environment = standInEnvironment(0, 0);
    QTest::ignoreMessage(QtInfoMsg, "exitCode: 0 exitStatus: NormalExit");
    m_host->start(environment, QStringLiteral(BROWSERSTANDIN));
    QCOMPARE(environment.value(QStringLiteral("NORVA_WINDOW_NAME")), m_windowName);

    const QJsonObject hello = waitForHello();
    QCOMPARE(hello.value(QStringLiteral("arguments")).toArray(), QJsonArray{m_windowName});
    QCOMPARE(hello.value(QStringLiteral("windowName")).toString(), m_windowName);

    // The stand-in echoes what it reads: it is connected once it echoes.
    const QByteArray echoed = m_host->read() + message("start_edit");
    m_host->update(BrowserProcess::StartEdit);
    QVERIFY(waitUntil(m_host, SIGNAL(dataRead()), [&] { return m_host->read() == echoed; }));

    m_host->destroy();
    QVERIFY(waitForExited(exited, 1));
    QFile report(m_dir->filePath(QStringLiteral("report")));
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll(), message("start_edit") + message("close"));
    QCoreApplication::processEvents();
    QCOMPARE(exited.count(), 1);
}

void TestBrowserProcess::missingProgram()
{
    const QString program = m_dir->filePath(QStringLiteral("no-such-browser"));
    QSignalSpy exited(m_host, &BrowserProcess::exited);
    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression(
            QStringLiteral("^Browser process failed; program=%1 error=FailedToStart ")
                .arg(QRegularExpression::escape(program))));
    QTest::ignoreMessage(QtCriticalMsg, "");
    QProcessEnvironment environment;
    QElapsedTimer timer;
    timer.start();
    m_host->start(environment, program);
    QVERIFY(waitForExited(exited, 1));
    QVERIFY(timer.elapsed() < 30000);
    QCoreApplication::processEvents();
    QCOMPARE(exited.count(), 1);

    quint64 total = 5;
    QVERIFY(!m_host->MemUsage(total));
    QCOMPARE(total, quint64(5));
}

void TestBrowserProcess::memoryOfTheProcessTree()
{
    quint64 total = 5;
    QVERIFY(m_host->MemUsage(total));
    QCOMPARE(total, quint64(5));

    m_host->StartServer(m_prefix);
    QSignalSpy exited(m_host, &BrowserProcess::exited);
    // The stand-in and three children, 64 MiB each, all touched before hello.
    QProcessEnvironment environment = standInEnvironment(3, 64);
    m_host->start(environment, QStringLiteral(BROWSERSTANDIN));
    QVERIFY(!waitForHello().isEmpty());

    total = 0;
    QVERIFY(m_host->MemUsage(total));
    // Besides the touched pages, each of the four Qt processes has its own
    // heap and relocated data: a few MiB, at most 16 MiB each.
    const quint64 touched = 4 * 64 * mebibyte;
    QVERIFY2(total >= touched, QByteArray::number(total));
    QVERIFY2(total <= touched + 4 * 16 * mebibyte, QByteArray::number(total));

    const quint64 before = 1;
    total = before;
    QVERIFY(m_host->MemUsage(total));
    QVERIFY(total >= before + touched);

    m_host->destroy();
    QVERIFY(waitForExited(exited, 1));
}

void TestBrowserProcess::crashedProgram_data()
{
    QTest::addColumn<bool>("destroyFirst");
    QTest::addColumn<bool>("running");

    QTest::newRow("held") << false << false;
    // Released by destroy: the end is still told, and nothing is measured.
    QTest::newRow("released") << true << true;
}

void TestBrowserProcess::crashedProgram()
{
    QFETCH(bool, destroyFirst);
    QFETCH(bool, running);

    // The stand-in greets a server of the test's own, so that destroy sends
    // it no close message and it is still there to be killed.
    QLocalServer greeter;
    m_prefix = m_dir->filePath(QStringLiteral("greeter-"));
    QVERIFY(greeter.listen(serverName()));
    QSignalSpy exited(m_host, &BrowserProcess::exited);
    QProcessEnvironment environment = standInEnvironment(0, 0);
    m_host->start(environment, QStringLiteral(BROWSERSTANDIN));
    QVERIFY(greeter.hasPendingConnections() || greeter.waitForNewConnection(faultTimeoutMs));
    QLocalSocket *socket = greeter.nextPendingConnection();
    QByteArray line;
    QVERIFY(waitUntil(socket, SIGNAL(readyRead()), [&] {
        line += socket->readAll();
        return line.endsWith('\n');
    }));
    const qint64 pid = parseHello(line.chopped(1)).value(QStringLiteral("pid")).toInteger();
    QVERIFY(pid > 0);
    if (destroyFirst)
        m_host->destroy();

    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression(QStringLiteral("^Browser process failed; program=%1 error=Crashed ")
                               .arg(QRegularExpression::escape(BROWSERSTANDIN))));
    QTest::ignoreMessage(QtCriticalMsg, "");
    QTest::ignoreMessage(
        QtInfoMsg, QRegularExpression(QStringLiteral("^exitCode: \\d+ exitStatus: CrashExit$")));
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // A crash is told twice: the error and the end.
    QVERIFY(waitForExited(exited, 2));

    quint64 total = 5;
    QCOMPARE(m_host->MemUsage(total), running);
    QCOMPARE(total, quint64(5));
}

void TestBrowserProcess::serverGoesWithTheHost()
{
    m_host->StartServer(m_prefix);
    QVERIFY(QFile::exists(serverName()));
    delete m_host;
    m_host = nullptr;
    QVERIFY(!QFile::exists(serverName()));
}

void TestBrowserProcess::instanceGivesIdentity()
{
    QCOMPARE(m_host->parent(), m_instance.get());
    QCOMPARE(m_host->browserInstanceBase(), m_instance.get());
    QCOMPARE(m_host->id(), m_instance->id());
    QCOMPARE(m_host->crc(), m_instance->crc());
}

QTEST_GUILESS_MAIN(TestBrowserProcess)
#include "tst_browserprocess.moc"

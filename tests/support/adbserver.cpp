/*
 * Runs a private adb server by starting the adb program with a port and a HOME set in this
 * process's environment. The constructor saves both variables, sets them and starts the server;
 * the destructor stops it while they are still set and then restores them. The adb commands go
 * through run, which leaves the reason of a failure in m_error, the field isValid looks at. hold
 * and release signal the server process directly, finding it through /proc.
 */
#include "adbserver.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <csignal>

namespace {

constexpr int CommandTimeoutMs = 60000;
const char *const Variables[] = {"HOME", "ANDROID_ADB_SERVER_PORT"};

// Listening without a port number lets the system pick a free one. The probe closes on return,
// which leaves the port for adb to bind; 0 means that listening failed.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

} // namespace

AdbServer::AdbServer()
{
    m_port = freePort();
    // Returning before the environment is saved leaves that list empty, which tells the destructor
    // that there is nothing to stop or restore.
    if (!m_home.isValid() || m_port == 0) {
        m_error = QStringLiteral("no temporary home or free port for the adb server");
        return;
    }
    for (const char *name : Variables)
        m_previousEnvironment.append({name, qgetenv(name)});
    // The children inherit both through the sanitised environment.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("ANDROID_ADB_SERVER_PORT", QByteArray::number(m_port));
    if (!run({QStringLiteral("start-server")}))
        m_error = QStringLiteral("adb start-server failed: ") + m_error;
}

AdbServer::~AdbServer()
{
    // kill-server has to see the test's own port, so it runs before the old values return;
    // afterwards it would address a different server.
    if (!m_previousEnvironment.isEmpty())
        stop();
    for (const auto &[name, value] : m_previousEnvironment) {
        // A null value means the variable was not set before, so it is removed rather than left
        // behind empty.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

bool AdbServer::isValid() const
{
    return m_error.isEmpty();
}

QString AdbServer::error() const
{
    return m_error;
}

quint16 AdbServer::port() const
{
    return m_port;
}

QString AdbServer::home() const
{
    return m_home.path();
}

bool AdbServer::run(const QStringList &arguments, QByteArray *output)
{
    QProcess adb;
    adb.start(QStringLiteral("adb"), arguments);
    // Also false when adb could not be started, so a missing program is reported as a failure
    // below.
    const bool ended = adb.waitForFinished(CommandTimeoutMs);
    if (!ended)
        adb.kill();
    const QByteArray all = adb.readAllStandardOutput() + adb.readAllStandardError();
    if (output)
        *output = all;
    if (ended && adb.exitStatus() == QProcess::NormalExit && adb.exitCode() == 0)
        return true;
    m_error = QStringLiteral("adb %1: %2").arg(arguments.join(' '), QString::fromUtf8(all));
    return false;
}

bool AdbServer::connectDevice(quint16 devicePort)
{
    const QString serial = QStringLiteral("127.0.0.1:%1").arg(devicePort);
    QByteArray output;
    // adb connect ends with exit code 0 also when it failed: its text tells.
    if (!run({QStringLiteral("connect"), serial}, &output))
        return false;
    if (!output.startsWith("connected to") && !output.startsWith("already connected")) {
        m_error = QStringLiteral("adb connect %1: %2").arg(serial, QString::fromUtf8(output));
        return false;
    }
    return run({QStringLiteral("-s"), serial, QStringLiteral("wait-for-device")});
}

bool AdbServer::stop()
{
    // The destructor may call this after the test already did; no second command runs then. After
    // a failed attempt the flag stays false and the next call tries again.
    if (m_stopped)
        return true;
    m_stopped = run({QStringLiteral("kill-server")});
    return m_stopped;
}

bool AdbServer::hold()
{
    return signalServer(SIGSTOP);
}

bool AdbServer::release()
{
    return signalServer(SIGCONT);
}

bool AdbServer::signalServer(int signal)
{
    const qint64 pid = serverProcess();
    // The check on pid comes first because kill with 0 would signal the test's own process group.
    if (pid <= 0 || ::kill(pid_t(pid), signal) != 0) {
        m_error = QStringLiteral("no adb server process on port %1").arg(m_port);
        return false;
    }
    return true;
}

qint64 AdbServer::serverProcess() const
{
    const QByteArrayList wanted = {"-L", "tcp:" + QByteArray::number(m_port), "fork-server"};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!number || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArrayList arguments = file.readAll().split('\0');
        // The comparison starts at index 1, since the program's name at index 0 depends on how adb
        // was started. For port 5037 the next three arguments must be -L, tcp:5037 and
        // fork-server.
        if (arguments.size() > wanted.size() && arguments.mid(1, wanted.size()) == wanted)
            return pid;
    }
    return 0;
}

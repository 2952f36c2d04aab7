/*
 * Drives a connection through the steps push, tunnel, sockets and ready, each started by the
 * signal that ends the one before. With a forward tunnel this side connects to the local port and
 * retries until the device answers with a byte; with a reverse tunnel it listens and the device
 * connects. Both ways meet in succeed(). Errors go through fail(), which tears everything down
 * with stop() before it reports. m_step decides which late signals still count.
 */
#include "mirroringkit/server.h"

#include "mirroringkit/servercommand.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace qsc {

namespace {

// The server needs a moment to listen after it started: forward connections
// are retried, as adb accepts them before the device does.
constexpr int ForwardRetryMs = 100;
// 100 attempts have 99 pauses of 100 ms between them, so the retries take at least 9.9 seconds,
// well inside the 30 seconds allowed for both sockets.
constexpr int ForwardAttempts = 100;
constexpr int ConnectTimeoutMs = 30000;
constexpr int TunnelRemovalTimeoutMs = 10000;

} // namespace

Server::Server(const DeviceParams &params, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_listener(new QTcpServer(this))
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(ForwardRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &Server::connectVideo);
    m_timeoutTimer.setSingleShot(true);
    m_timeoutTimer.setInterval(ConnectTimeoutMs);
    connect(&m_timeoutTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("the device opened no sockets in time")); });
    connect(m_listener, &QTcpServer::newConnection, this, &Server::acceptReverse);
}

Server::~Server()
{
    stop();
}

bool Server::start()
{
    if (!QFileInfo(m_params.serverLocalPath).isFile()) {
        qWarning() << "Server: the server file" << m_params.serverLocalPath << "does not exist";
        return false;
    }
    // The same AdbProcess runs the push and then the tunnel command; onAdbResult() tells them
    // apart by m_step.
    m_step = Step::Push;
    m_adb = std::make_unique<AdbProcess>();
    connect(m_adb.get(), &AdbProcess::adbProcessResult, this, &Server::onAdbResult);
    m_adb->execute(m_params.serial, {QStringLiteral("push"), m_params.serverLocalPath,
                                     m_params.serverRemotePath});
    return true;
}

void Server::stop()
{
    if (m_step == Step::Stopped)
        return;
    // Set before anything is closed, so a signal that still arrives finds the step Stopped and
    // neither succeed() nor fail() acts on it. It also makes a second stop() return at once.
    m_step = Step::Stopped;
    m_retryTimer.stop();
    m_timeoutTimer.stop();
    endAdb(m_adb);
    for (QTcpSocket *socket : {m_video.data(), m_control.data()}) {
        if (socket) {
            // Disconnected before the abort, which would otherwise report a lost socket to this
            // object.
            socket->disconnect(this);
            socket->abort();
        }
    }
    endAdb(m_shell);
    m_listener->close();
    removeTunnel();
}

QTcpSocket *Server::videoSocket() const
{
    return m_video;
}

QTcpSocket *Server::controlSocket() const
{
    return m_control;
}

void Server::onAdbResult(AdbProcess::ADB_EXEC_RESULT result)
{
    if (result == AdbProcess::AdbStarted)
        return;
    const QString step = m_step == Step::Push ? QStringLiteral("pushing the server file")
                                              : QStringLiteral("opening the tunnel");
    // The message is built from m_adb before fail() runs, because stop() gives that process up.
    if (result != AdbProcess::AdbSucceeded) {
        fail(QStringLiteral("adb failed %1 (result %2): %3")
                 .arg(step).arg(int(result)).arg(adbOutput(*m_adb)));
        return;
    }
    if (m_step == Step::Push) {
        openTunnel();
    } else if (m_step == Step::Tunnel) {
        // Set only after adb reported success, so removeTunnel() does not try to remove a tunnel
        // that was never opened.
        m_tunnelOpen = true;
        startServer();
    }
}

// Both directions join the same two ends, a socket name on the device and a TCP port here. The
// arguments swap places because adb takes the listening end first: the port for forward, the
// socket name for reverse.
void Server::openTunnel()
{
    m_step = Step::Tunnel;
    const QString socket = QStringLiteral("localabstract:") + ServerCommand::socketName(m_params.scid);
    const QString port = QStringLiteral("tcp:%1").arg(m_params.localPort);
    if (!m_params.useReverse) {
        m_adb->execute(m_params.serial, {QStringLiteral("forward"), port, socket});
        return;
    }
    // The device connects as soon as the server runs: listen first.
    if (!m_listener->listen(QHostAddress::LocalHost, m_params.localPort)) {
        fail(QStringLiteral("could not listen on port %1: %2")
                 .arg(m_params.localPort).arg(m_listener->errorString()));
        return;
    }
    m_adb->execute(m_params.serial, {QStringLiteral("reverse"), socket, port});
}

void Server::startServer()
{
    m_step = Step::Sockets;
    m_shell = std::make_unique<AdbProcess>();
    // The shell lasts as long as the connection; the sockets have their own time-out.
    m_shell->setTimeLimited(false);
    connect(m_shell.get(), &AdbProcess::adbProcessResult, this, &Server::onShellResult);
    // One time limit covers both sockets, including the retries of the video socket. succeed() and
    // stop() end it.
    m_timeoutTimer.start();
    m_shell->execute(m_params.serial, ServerCommand::shellArguments(m_params));
}

void Server::onShellResult(AdbProcess::ADB_EXEC_RESULT result)
{
    switch (result) {
    case AdbProcess::AdbStarted:
        // With a forward tunnel the first attempt starts here; with a reverse tunnel the device
        // connects and acceptReverse() takes over.
        if (!m_params.useReverse)
            connectVideo();
        return;
    case AdbProcess::AdbProcessError:
        qWarning() << "Server: the adb shell of" << m_params.serial << "reported an error";
        return;
    default:
        break;
    }
    const QString output = adbOutput(*m_shell);
    // Before Ready the end of the shell is a failed connection. Afterwards it is only logged, and
    // no signal follows from here.
    if (m_step != Step::Ready) {
        fail(QStringLiteral("the server ended before its sockets opened: %1").arg(output));
        return;
    }
    qInfo().noquote() << "Server: the server of" << m_params.serial << "ended:" << output;
}

// Makes one attempt with a new socket. A connection alone proves nothing, since adb accepts it by
// itself, so the next step waits for onVideoReadyRead().
void Server::connectVideo()
{
    if (m_video)
        m_video->deleteLater();
    ++m_attempts;
    m_video = new QTcpSocket(this);
    connect(m_video, &QTcpSocket::readyRead, this, &Server::onVideoReadyRead);
    connect(m_video, &QTcpSocket::disconnected, this, &Server::onVideoLost);
    connect(m_video, &QTcpSocket::errorOccurred, this, &Server::onVideoLost);
    m_video->connectToHost(QHostAddress::LocalHost, m_params.localPort);
}

void Server::onVideoReadyRead()
{
    // The first byte only says that the device, not adb alone, accepted.
    char dummy = 1;
    // Disconnected first, so further data does not call this again. Just one byte is read;
    // whatever follows stays in the socket for its next reader.
    m_video->disconnect(this);
    if (m_video->read(&dummy, 1) != 1 || dummy != 0) {
        fail(QStringLiteral("the video socket did not start with its zero byte"));
        return;
    }
    connectControl();
}

void Server::onVideoLost()
{
    // One loss can raise both errorOccurred and disconnected. The running retry timer and the
    // disconnect below keep it from being counted twice.
    if (m_step != Step::Sockets || m_retryTimer.isActive())
        return;
    m_video->disconnect(this);
    if (m_attempts >= ForwardAttempts) {
        fail(QStringLiteral("the device did not accept the video socket"));
        return;
    }
    m_retryTimer.start();
}

// Runs only after the video socket has proved that the device is there, so a plain connect is
// enough and an error is final, without a retry.
void Server::connectControl()
{
    m_control = new QTcpSocket(this);
    connect(m_control, &QTcpSocket::connected, this, &Server::succeed);
    connect(m_control, &QTcpSocket::errorOccurred, this,
            [this] { fail(QStringLiteral("could not connect the control socket")); });
    m_control->connectToHost(QHostAddress::LocalHost, m_params.localPort);
}

void Server::acceptReverse()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Qt makes an accepted socket a child of the listener; this object takes it over.
        socket->setParent(this);
        // Connections that come outside the Sockets step, or after both places are filled, are
        // dropped. Otherwise the order decides: the first is the video socket, the second the
        // control socket, and no zero byte is awaited.
        if (m_step != Step::Sockets || m_control) {
            socket->abort();
            socket->deleteLater();
        } else if (!m_video) {
            m_video = socket;
        } else {
            m_control = socket;
            // No one else may take the device's place.
            m_listener->close();
            succeed();
        }
    }
}

void Server::succeed()
{
    if (m_step != Step::Sockets)
        return;
    m_step = Step::Ready;
    m_timeoutTimer.stop();
    // From here on the sockets belong to the receiver of ready(). Without this a later loss would
    // still call the handlers used while connecting.
    for (QTcpSocket *socket : {m_video.data(), m_control.data()})
        socket->disconnect(this);
    emit ready();
}

void Server::fail(const QString &reason)
{
    // Keeps failed() from coming twice, or after ready().
    if (m_step == Step::Stopped || m_step == Step::Ready)
        return;
    qWarning().noquote() << "Server: connecting" << m_params.serial << "failed:" << reason;
    // Torn down before the signal, so the receiver finds the sockets closed and the tunnel already
    // dealt with.
    stop();
    emit failed(reason);
}

void Server::removeTunnel()
{
    if (!std::exchange(m_tunnelOpen, false))
        return;
    // adb names a tunnel by its listening end: the device's socket name for reverse, the local
    // port for forward.
    const QStringList arguments =
        m_params.useReverse
            ? QStringList{QStringLiteral("reverse"), QStringLiteral("--remove"),
                          QStringLiteral("localabstract:")
                              + ServerCommand::socketName(m_params.scid)}
            : QStringList{QStringLiteral("forward"), QStringLiteral("--remove"),
                          QStringLiteral("tcp:%1").arg(m_params.localPort)};
    // Blocking: the tunnel is gone when stop() returns.
    ToolProcess adb;
    adb.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    adb.start(AdbProcess::program(),
              QStringList{QStringLiteral("-s"), m_params.serial} + arguments);
    // A time-out and a non-zero exit code are both only logged, so stop() carries on. The kill
    // matters after a time-out, when adb is still running.
    if (!adb.waitForFinished(TunnelRemovalTimeoutMs) || adb.exitCode() != 0) {
        qWarning().noquote() << "Server: could not remove the tunnel of" << m_params.serial
                             << QString::fromUtf8(adb.readAllStandardError()).trimmed();
        adb.kill();
        adb.waitForFinished();
    }
}

void Server::endAdb(std::unique_ptr<AdbProcess> &process)
{
    if (!process)
        return;
    // Disconnected before the kill, so the forced end does not come back as a failed result.
    process->disconnect(this);
    process->kill();
    // Deleted later: this may run inside one of its own signals. Its
    // destruction waits for the killed child.
    process.release()->deleteLater();
}

QString Server::adbOutput(const AdbProcess &process) const
{
    return QString::fromUtf8(process.standardOutput() + process.standardError()).trimmed();
}

} // namespace qsc

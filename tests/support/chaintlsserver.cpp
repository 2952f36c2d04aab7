/*
 * Runs the Python server as a child process and reports it started only once its port accepts a
 * connection. One process exists at a time: start() ends the previous one first, and the
 * destructor ends the last.
 */
#include "chaintlsserver.h"

#include "childtie.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

constexpr int StartTimeoutMs = 15000;

// A port nothing listens on now; the server takes it a moment later.
quint16 freePort()
{
    // Port 0 lets the system choose; the probe's destructor frees the port again on return.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

ChainTlsServer::ChainTlsServer() = default;

ChainTlsServer::~ChainTlsServer()
{
    stop();
}

bool ChainTlsServer::start(const QString &certificate, const QString &key,
                           const QString &chain, quint16 port)
{
    // Ending the old server first frees its port for a restart on the same one.
    stop();
    m_port = port ? port : freePort();
    m_process = std::make_unique<QProcess>();
    // Must precede start(), as the tie is made in the child before it runs the program.
    tieToThisProcess(*m_process);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // With the output discarded, no pipe can fill up and block the server.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(QStringLiteral("python3"), {QStringLiteral(TLS_CHAIN_SERVER_SCRIPT),
                                                 QString::number(m_port), certificate, key,
                                                 chain});
    if (!m_process->waitForStarted(StartTimeoutMs)) {
        m_lastError = QStringLiteral("the TLS chain server did not start: ")
                      + m_process->errorString();
        return false;
    }
    return waitUntilAccepting();
}

void ChainTlsServer::stop()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(StartTimeoutMs);
    m_process.reset();
}

quint16 ChainTlsServer::port() const
{
    return m_port;
}

QString ChainTlsServer::url(const QString &pathAndQuery) const
{
    // The path goes in last, so a "%20" in it is not taken for a place marker.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

QString ChainTlsServer::lastError() const
{
    return m_lastError;
}

bool ChainTlsServer::waitUntilAccepting()
{
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        // A server that ended early is reported at once instead of after the full 15 seconds.
        if (m_process->state() != QProcess::Running) {
            m_lastError = QStringLiteral("the TLS chain server ended on port %1").arg(m_port);
            return false;
        }
        QTcpSocket probe;
        // A plain TCP connection is enough here; no TLS handshake is made. Each try needs a new
        // socket and is refused until the server listens.
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return true;
        }
        QThread::msleep(50);
    }
    m_lastError = QStringLiteral("the TLS chain server does not accept on port %1").arg(m_port);
    return false;
}

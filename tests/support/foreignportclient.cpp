/*
 * Runs a short Python script that connects to the port, reports this on its output and then sleeps
 * with the socket open. The caller is held until that report arrives or the timeout passes.
 */
#include "foreignportclient.h"

#include "childtie.h"
#include "signalwait.h"

ForeignPortClient::~ForeignPortClient()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished();
}

bool ForeignPortClient::connectTo(quint16 port, const QString &marker, int timeoutMs)
{
    // The flush matters: Python buffers piped output, so the word would otherwise come only after
    // the sleep. The connection lasts about 60 seconds at most. The marker is an argument the
    // script ignores.
    const QString script = QStringLiteral(
        "import socket, sys, time\n"
        "s = socket.create_connection(('127.0.0.1', int(sys.argv[1])))\n"
        "print('connected', flush=True)\n"
        "time.sleep(60)\n");
    tieToThisProcess(m_process);
    m_process.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"), script, QString::number(port), marker});
    if (!m_process.waitForStarted())
        return false;
    QByteArray output;
    // Output is gathered across reads, since the word may arrive in pieces.
    return SignalWait::until(
        &m_process, &QProcess::readyReadStandardOutput,
        [&] { return (output += m_process.readAllStandardOutput()).contains("connected"); },
        timeoutMs);
}

qint64 ForeignPortClient::processId() const
{
    return m_process.processId();
}

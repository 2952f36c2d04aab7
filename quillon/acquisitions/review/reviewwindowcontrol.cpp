/*
 * Asks a review running in another process to close over a local socket, and kills that process if
 * it is still running when the timer fires. prepareLaunch has to run before the process starts, as
 * it opens the server and puts the channel's name into the environment meant for it. Request and
 * connection may come in either order, and sendCloseRequest writes once both are there. The end of
 * the process or a failed start resets everything for the next launch.
 */
#include "acquisitions/review/reviewwindowcontrol.h"

#include "session/localchannelname.h"

#include <QDebug>
#include <QLocalSocket>
#include <QProcess>
#include <QUuid>

const QString ReviewWindowControl::ServerVariable = QStringLiteral("SABLONET_REVIEW_CLOSE_SERVER");
const QByteArray ReviewWindowControl::CloseLine = QByteArrayLiteral("close-review\n");

ReviewWindowControl::ReviewWindowControl(QProcess *process, int closeTimeoutMs)
    : m_process(process), m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(closeTimeoutMs);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ReviewWindowControl::acceptConnection);
    connect(&m_timer, &QTimer::timeout, this, &ReviewWindowControl::onCloseTimeout);
    connect(m_process, &QProcess::finished, this, &ReviewWindowControl::resetChannel);
    // QProcess does not emit finished for a process that never started, so this case needs its own
    // reset. Other errors leave the channel as it is.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            resetChannel();
    });
}

void ReviewWindowControl::prepareLaunch(QProcessEnvironment &environment, bool review)
{
    if (m_process->state() != QProcess::NotRunning)
        return;
    resetChannel();
    // Removed for an ordinary launch too, so that an inherited name cannot reach a process that
    // has no channel.
    environment.remove(ServerVariable);
    if (!review)
        return;
    const QString name =
        QStringLiteral("sablonet-review-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The browser resolves the same name into the same owner-only folder.
    QString error;
    const QString path = LocalChannelName::resolve(name, &error);
    if (!path.isEmpty() && m_server.listen(path)) {
        environment.insert(ServerVariable, name);
    } else {
        qWarning() << "Review close channel unavailable; using process timeout fallback"
                   << (path.isEmpty() ? error : m_server.errorString());
    }
    // Set even when no server could be opened: requestClose then still works, with the time-out as
    // its only means.
    m_active = true;
    emit changed();
}

void ReviewWindowControl::requestClose()
{
    if (!m_active || m_closing || m_process->state() == QProcess::NotRunning)
        return;
    m_closing = true;
    qInfo() << "Closing acquisition review PID" << m_process->processId();
    // Started before the sending, so the limit also covers a browser that never connects.
    m_timer.start();
    sendCloseRequest();
    emit changed();
}

void ReviewWindowControl::acceptConnection()
{
    while (m_server.hasPendingConnections()) {
        QLocalSocket *socket = m_server.nextPendingConnection();
        // One client is served; further connections are dropped at once.
        if (m_client) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A browser that connects after the request still gets it at once.
        sendCloseRequest();
    }
}

void ReviewWindowControl::sendCloseRequest()
{
    // Called on the request and on the connection; whichever comes second finds all conditions
    // met. m_closeSent keeps the line from being written twice.
    if (!m_closing || m_closeSent || !m_client
        || m_client->state() != QLocalSocket::ConnectedState)
        return;
    m_closeSent = true;
    // Write errors are left to the time-out.
    m_client->write(CloseLine);
    m_client->flush();
}

void ReviewWindowControl::onCloseTimeout()
{
    if (!m_active || !m_closing || m_process->state() == QProcess::NotRunning)
        return;
    qWarning() << "Acquisition review did not close in time; stopping review PID"
               << m_process->processId();
    // The state is not reset here: the finished signal that follows the kill does that.
    m_process->kill();
}

void ReviewWindowControl::resetChannel()
{
    m_timer.stop();
    m_server.close();
    delete m_client.data();
    m_client.clear();
    m_closeSent = false;
    // Taken before the flags are cleared, so that changed() is emitted only if there was something
    // to reset, and its receivers already see the cleared state.
    const bool wasShown = m_active || m_closing;
    m_active = false;
    m_closing = false;
    if (wasShown)
        emit changed();
}

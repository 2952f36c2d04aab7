/*
 * Listens on a local socket for the one line that closes the review. connect builds the channel
 * only when a server name is set and resolves; readLines then takes the incoming bytes in pieces
 * of at most 64, and on an exact match close mutes the socket and calls the callback.
 */
#include "controller/reviewclosechannel.h"

#include "session/localchannelname.h"

#include <QDebug>
#include <QLocalSocket>

const char ReviewCloseChannel::ServerEnv[] = "SABLONET_REVIEW_CLOSE_SERVER";
const QByteArray ReviewCloseChannel::CloseLine = QByteArrayLiteral("close-review\n");

ReviewCloseChannel *ReviewCloseChannel::connect(bool enabled, QObject *owner,
                                                std::function<void()> onClose)
{
    const QString name = qEnvironmentVariable(ServerEnv);
    if (!enabled || name.isEmpty())
        return nullptr;
    QString error;
    const QString serverPath = LocalChannelName::resolve(name, &error);
    if (serverPath.isEmpty()) {
        qWarning().noquote() << "Review close channel unavailable:" << error;
        return nullptr;
    }
    return new ReviewCloseChannel(serverPath, owner, std::move(onClose));
}

ReviewCloseChannel::ReviewCloseChannel(const QString &serverPath, QObject *owner,
                                       std::function<void()> onClose)
    : QObject(owner)
    , m_socket(new QLocalSocket(this))
    , m_onClose(std::move(onClose))
{
    // Must not be smaller than the limit in the loop of readLines, or a full buffer would never
    // reach it.
    m_socket->setReadBufferSize(MaxLineBytes);
    QObject::connect(m_socket, &QLocalSocket::readyRead, this, &ReviewCloseChannel::readLines);
    m_socket->connectToServer(serverPath, QIODevice::ReadWrite);
}

void ReviewCloseChannel::readLines()
{
    // A full buffer without a line feed would stop the reading for good: its
    // bytes are dropped as the start of an overlong line.
    while (m_socket->canReadLine() || m_socket->bytesAvailable() >= MaxLineBytes) {
        // A line of 77 bytes is read as 64 without a line feed and then 13; the first piece sets
        // m_discardingLongLine, so the 13 are dropped even when they read "close-review\n".
        const QByteArray line = m_socket->readLine(MaxLineBytes);
        const bool complete = line.endsWith('\n');
        const bool discarding = m_discardingLongLine;
        m_discardingLongLine = !complete;
        if (!discarding && line == CloseLine) {
            close();
            return;
        }
    }
}

void ReviewCloseChannel::close()
{
    // Blocked first, so that neither the disconnect nor further data calls readLines again and the
    // callback runs once.
    m_socket->blockSignals(true);
    m_socket->disconnectFromServer();
    qInfo() << "Acquisition review close requested by the main window";
    if (m_onClose)
        m_onClose();
}

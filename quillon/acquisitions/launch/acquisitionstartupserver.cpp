/*
 * Accepts local connections, collects their bytes until they form a complete message, and passes
 * the still open socket on through a signal. A connection goes from acceptConnections to watch,
 * then through readMessage as often as bytes arrive, and ends in drop or deliver. The owner's gate
 * and the m_readyAccepted flag decide which bytes still count. Whoever receives a signal must
 * finish with acknowledge or drop.
 */
#include "acquisitions/launch/acquisitionstartupserver.h"

#include "acquisitions/launch/startupmessage.h"

#include "session/localchannelname.h"

#include <QDebug>
#include <QLocalSocket>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QUuid>

using StartupMessage::BufferState;

// State of one socket, kept alive by the readyRead handler that shares it. Once handled is set,
// later bytes on that socket are ignored, so it delivers at most one message.
struct AcquisitionStartupServer::Connection
{
    QByteArray buffer;
    bool handled = false;
};

AcquisitionStartupServer::AcquisitionStartupServer(Gate takesMessages, QObject *parent)
    : QObject(parent)
    , m_takesMessages(std::move(takesMessages))
    , m_server(this)
    , m_name(QLatin1String(NamePrefix)
             + QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(1);
    connect(&m_server, &QLocalServer::newConnection, this,
            &AcquisitionStartupServer::acceptConnections);
}

bool AcquisitionStartupServer::listen()
{
    QString error;
    const QString path = LocalChannelName::resolve(m_name, &error);
    if (!path.isEmpty() && m_server.listen(path))
        return true;
    // The resolver's own error text is kept; the server's text is used only if the resolver gave
    // none.
    if (error.isEmpty())
        error = m_server.errorString();
    qCritical().noquote() << "Cannot listen for acquisition startup" << m_name << "at"
                          << (path.isEmpty() ? QStringLiteral("no path") : path) << error;
    return false;
}

void AcquisitionStartupServer::close()
{
    m_server.close();
}

bool AcquisitionStartupServer::acknowledge(QLocalSocket *socket, QString *error)
{
    const QByteArray reply(StartupMessage::Continue);
    if (socket->write(reply) != reply.size()) {
        if (error)
            *error = socket->errorString();
        socket->abort();
        return false;
    }
    // Closes only after the pending reply bytes are written; abort would discard them.
    socket->disconnectFromServer();
    return true;
}

void AcquisitionStartupServer::drop(QLocalSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

void AcquisitionStartupServer::acceptConnections()
{
    while (m_server.hasPendingConnections()) {
        QLocalSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            continue;
        // One byte over the limit is enough to refuse an oversized READY.
        socket->setReadBufferSize(StartupMessage::MaximumReadyBytes + 1);
        // Connected before the gate is asked, so an accepted socket is deleted however its
        // connection ends.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!m_takesMessages(*this))
            drop(socket);
        else
            watch(socket);
    }
}

void AcquisitionStartupServer::watch(QLocalSocket *socket)
{
    // The socket is the timer's context, so the timer dies with it. Delivery does not stop the
    // timer: a socket still open after 10000 ms is aborted even if its message was handled.
    QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] { drop(socket); });
    auto connection = QSharedPointer<Connection>::create();
    connect(socket, &QLocalSocket::readyRead, this,
            [this, socket, connection] { readMessage(socket, *connection); });
    // Bytes that came before the handler was connected raise no new readyRead, so they are read
    // here.
    if (socket->bytesAvailable() > 0)
        readMessage(socket, *connection);
}

void AcquisitionStartupServer::readMessage(QLocalSocket *socket, Connection &connection)
{
    if (connection.handled || !m_takesMessages(*this))
        return;
    // A message may arrive in pieces; the whole buffer is judged again each time.
    connection.buffer += socket->readAll();
    switch (StartupMessage::judgeBuffer(connection.buffer, m_readyAccepted)) {
    case BufferState::Incomplete:
        return;
    case BufferState::InvalidRequest:
        qWarning().noquote() << "Rejected invalid acquisition startup request";
        drop(socket);
        return;
    case BufferState::Unexpected:
        drop(socket);
        return;
    case BufferState::Recording:
        // Set before the queued delivery, so that bytes arriving in between cannot cause a second
        // signal.
        connection.handled = true;
        deliver(socket, [this](QLocalSocket *open) { emit recordingReceived(open); });
        return;
    case BufferState::Ready:
        break;
    }
    connection.handled = true;
    QString country;
    QString address;
    if (!parseStartupReadyMessage(connection.buffer, &country, &address)) {
        qWarning().noquote() << "Rejected invalid acquisition startup location";
        drop(socket);
        return;
    }
    deliver(socket, [this, country, address](QLocalSocket *open) {
        emit readyReceived(open, country, address);
    });
}

// From the event loop, not from within the socket's own signal: the owner's
// answer may run a nested event loop, in which the socket may disconnect and
// be deleted. A socket gone by then has nobody left to answer.
void AcquisitionStartupServer::deliver(QLocalSocket *socket,
                                       const std::function<void(QLocalSocket *)> &message)
{
    const QPointer<QLocalSocket> open(socket);
    QMetaObject::invokeMethod(
        this,
        [open, message] {
            if (open)
                message(open);
        },
        Qt::QueuedConnection);
}

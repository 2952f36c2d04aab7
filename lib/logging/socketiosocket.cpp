#include "logging/socketiosocket.h"

#include "logging/socketioconnection.h"

#include <QMetaObject>

SocketIoSocket::SocketIoSocket(const QString &nsp, SocketIoConnection *connection)
    : m_nsp(nsp), m_connection(connection)
{
}

QString SocketIoSocket::nsp() const
{
    return m_nsp;
}

void SocketIoSocket::on(const QString &event, const EventHandler &handler)
{
    SocketIoConnection *connection = m_connection;
    const QString nsp = m_nsp;
    QMetaObject::invokeMethod(
        connection,
        [connection, nsp, event, handler] { connection->addHandler(nsp, event, handler); },
        Qt::QueuedConnection);
}

void SocketIoSocket::emitEvent(const QString &event, const QJsonArray &args)
{
    QJsonArray packetArgs = args;
    packetArgs.prepend(event);
    SocketIoConnection *connection = m_connection;
    const QString nsp = m_nsp;
    QMetaObject::invokeMethod(
        connection, [connection, nsp, packetArgs] { connection->sendEvent(nsp, packetArgs); },
        Qt::QueuedConnection);
}

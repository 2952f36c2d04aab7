// The local gate: the browser's only proxy address on the I2P route.
#include "process/i2p/i2psession.h"

#include <QTcpSocket>

namespace {

// Bytes a socket may buffer or queue in each direction; a fast sender then
// waits for a slow reader instead of filling memory.
constexpr qint64 relayWindow = 262144;

const QByteArray refusalReply = QByteArrayLiteral(
    "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");

} // namespace

void I2pSession::onGateConnection()
{
    while (QTcpSocket *client = gate.nextPendingConnection()) {
        if (ready)
            relay(client);
        else
            refuse(client);
    }
}

void I2pSession::refuse(QTcpSocket *client)
{
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    // The request is read and dropped, so that closing does not reset the reply.
    connect(client, &QIODevice::readyRead, client, [client] { client->readAll(); });
    client->write(refusalReply);
    client->disconnectFromHost();
}

void I2pSession::relay(QTcpSocket *client)
{
    auto *upstream = new QTcpSocket(client);
    upstream->setProxy(QNetworkProxy::NoProxy);
    client->setReadBufferSize(relayWindow);
    upstream->setReadBufferSize(relayWindow);
    const auto toUpstream = [client, upstream] { pumpGate(client, upstream); };
    const auto toClient = [client, upstream] { pumpGate(upstream, client); };
    connect(client, &QIODevice::readyRead, upstream, toUpstream);
    connect(upstream, &QIODevice::bytesWritten, upstream, toUpstream);
    connect(upstream, &QAbstractSocket::connected, upstream, toUpstream);
    connect(upstream, &QIODevice::readyRead, upstream, toClient);
    connect(client, &QIODevice::bytesWritten, upstream, toClient);
    connect(upstream, &QAbstractSocket::disconnected, upstream, toClient);
    connect(upstream, &QAbstractSocket::errorOccurred, client,
            [client](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::RemoteHostClosedError)
                    client->abort();
            });
    connect(client, &QAbstractSocket::disconnected, client, &QObject::deleteLater);
    upstream->connectToHost(QHostAddress::LocalHost, httpProxyPort, QIODevice::ReadWrite);
}

void I2pSession::pumpGate(QTcpSocket *source, QTcpSocket *destination)
{
    if (destination->state() != QAbstractSocket::ConnectedState)
        return;
    const qint64 room = relayWindow - destination->bytesToWrite();
    const qint64 available = source->bytesAvailable();
    if (room > 0 && available > 0)
        destination->write(source->read(qMin(room, available)));
    if (source->state() == QAbstractSocket::UnconnectedState && source->bytesAvailable() == 0)
        destination->disconnectFromHost();
}

#include "droppingrelay.h"

#include <QHostAddress>
#include <QTcpSocket>

DroppingRelay::DroppingRelay(quint16 serverPort, qint64 dropAfter, Drops drops, QObject *parent)
    : QObject(parent), m_serverPort(serverPort), m_dropAfter(dropAfter), m_mode(drops)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &DroppingRelay::accept);
}

DroppingRelay::~DroppingRelay()
{
    // Sockets that end as they go would call back into their links.
    for (Link *link : std::as_const(m_links)) {
        link->server->disconnect();
        link->client->disconnect();
        delete link->client;
        delete link;
    }
}

bool DroppingRelay::listen()
{
    return m_listener.listen(QHostAddress::LocalHost);
}

void DroppingRelay::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        ++m_connections;
        auto *link = new Link;
        link->client = client;
        link->server = new QTcpSocket(client);
        client->setParent(this);
        m_links.append(link);
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
        connect(link->server, &QTcpSocket::connected, this, [this, link] { fromClient(link); });
        connect(link->server, &QTcpSocket::readyRead, this, [this, link] { fromServer(link); });
        connect(client, &QTcpSocket::disconnected, link->server,
                &QTcpSocket::disconnectFromHost);
        connect(link->server, &QTcpSocket::disconnected, client,
                &QTcpSocket::disconnectFromHost);
        link->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

void DroppingRelay::fromClient(Link *link)
{
    link->toServer += link->client->readAll();
    if (link->server->state() == QAbstractSocket::ConnectedState && !link->toServer.isEmpty()) {
        link->server->write(link->toServer);
        link->toServer.clear();
    }
}

void DroppingRelay::fromServer(Link *link)
{
    const QByteArray bytes = link->server->readAll();
    const bool drops = m_mode == Drops::Every || m_drops == 0;
    if (!drops || link->toClient + bytes.size() < m_dropAfter) {
        link->toClient += bytes.size();
        link->client->write(bytes);
        return;
    }
    link->client->write(bytes.left(m_dropAfter - link->toClient));
    link->toClient = m_dropAfter;
    hangUp(link);
}

void DroppingRelay::hangUp(Link *link)
{
    ++m_drops;
    link->server->disconnect(this);
    link->client->disconnect(this);
    link->server->abort();
    // What was written still reaches the client, then its connection ends.
    link->client->disconnectFromHost();
    emit dropped();
}

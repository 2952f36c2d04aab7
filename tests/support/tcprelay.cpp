#include "tcprelay.h"

#include <QHostAddress>
#include <QTcpSocket>

TcpRelay::TcpRelay(quint16 serverPort, QObject *parent)
    : QObject(parent), m_serverPort(serverPort)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &TcpRelay::accept);
}

TcpRelay::~TcpRelay()
{
    // Sockets that end as they go would call back into their links.
    for (Link *link : std::as_const(m_links)) {
        link->server->disconnect();
        link->client->disconnect();
        delete link->client;
        delete link;
    }
}

bool TcpRelay::listen()
{
    return m_listener.listen(QHostAddress::LocalHost);
}

void TcpRelay::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        auto *link = new Link;
        link->client = client;
        link->server = new QTcpSocket(client);
        client->setParent(this);
        m_links.append(link);
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
        connect(link->server, &QTcpSocket::connected, this, [this, link] { fromClient(link); });
        connect(link->server, &QTcpSocket::readyRead, this, [this, link] {
            link->toClient += link->server->readAll();
            fromServer(link);
        });
        // The client ending ends the server's side; the subclass ends the client's.
        connect(client, &QTcpSocket::disconnected, link->server,
                &QTcpSocket::disconnectFromHost);
        connect(link->server, &QTcpSocket::disconnected, this, [this, link] { serverEnded(link); });
        link->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

void TcpRelay::fromClient(Link *link)
{
    link->toServer += link->client->readAll();
    if (link->server->state() == QAbstractSocket::ConnectedState && !link->toServer.isEmpty()) {
        link->server->write(link->toServer);
        link->toServer.clear();
    }
}

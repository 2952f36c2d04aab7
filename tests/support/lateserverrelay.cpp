#include "lateserverrelay.h"

#include <QHostAddress>
#include <QTcpSocket>

LateServerRelay::LateServerRelay(quint16 serverPort, QObject *parent)
    : QObject(parent), m_serverPort(serverPort)
{
    connect(&m_listener, &QTcpServer::newConnection, this, &LateServerRelay::accept);
}

LateServerRelay::~LateServerRelay()
{
    // Sockets that end as they go would call back into their links.
    for (Link *link : std::as_const(m_links)) {
        link->server->disconnect(this);
        link->client->disconnect();
        delete link->client;
        delete link;
    }
}

bool LateServerRelay::listen()
{
    return m_listener.listen(QHostAddress::LocalHost);
}

void LateServerRelay::release()
{
    m_released = true;
    for (Link *link : std::as_const(m_links))
        flush(link);
}

void LateServerRelay::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        auto *link = new Link;
        link->client = client;
        link->server = new QTcpSocket(client);
        client->setParent(this);
        m_links.append(link);
        connect(client, &QTcpSocket::readyRead, this, [this, link] { fromClient(link); });
        connect(link->server, &QTcpSocket::connected, this, [this, link] { fromClient(link); });
        connect(link->server, &QTcpSocket::readyRead, this, [this, link] { fromServer(link); });
        // Either side ending ends the other once what is owed to it is out.
        connect(client, &QTcpSocket::disconnected, link->server,
                &QTcpSocket::disconnectFromHost);
        connect(link->server, &QTcpSocket::disconnected, this, [this, link] { flush(link); });
        link->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

void LateServerRelay::fromClient(Link *link)
{
    link->toServer += link->client->readAll();
    if (link->server->state() == QAbstractSocket::ConnectedState && !link->toServer.isEmpty()) {
        link->server->write(link->toServer);
        link->toServer.clear();
    }
}

void LateServerRelay::fromServer(Link *link)
{
    link->toClient += link->server->readAll();
    if (!m_released && !link->heldSignalled && !link->toClient.isEmpty()) {
        link->heldSignalled = true;
        emit answerHeld();
    }
    flush(link);
}

void LateServerRelay::flush(Link *link)
{
    if (!m_released)
        return;
    if (!link->toClient.isEmpty()) {
        link->client->write(link->toClient);
        link->toClient.clear();
    }
    if (link->server->state() == QAbstractSocket::UnconnectedState)
        link->client->disconnectFromHost();
}

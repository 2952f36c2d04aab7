/*
 * Counts the bytes each link has passed from server to client and cuts the link when the count
 * reaches the threshold.
 */
#include "droppingrelay.h"

#include <QTcpSocket>

#include <utility>

DroppingRelay::DroppingRelay(quint16 serverPort, qint64 dropAfter, Drops drops, QObject *parent)
    : TcpRelay(serverPort, parent), m_dropAfter(dropAfter), m_mode(drops)
{
}

void DroppingRelay::fromServer(Link *link)
{
    const bool drops = m_mode == Drops::Every || m_drops == 0;
    const QByteArray bytes = std::exchange(link->toClient, {});
    // With m_dropAfter 100 and 80 bytes given, 19 more pass; 30 more are cut to 20 and the link is
    // hung up. Exactly 20 hang it up too.
    if (!drops || link->givenToClient + bytes.size() < m_dropAfter) {
        link->givenToClient += bytes.size();
        link->client->write(bytes);
        return;
    }
    link->client->write(bytes.left(m_dropAfter - link->givenToClient));
    link->givenToClient = m_dropAfter;
    hangUp(link);
}

void DroppingRelay::serverEnded(Link *link)
{
    link->client->disconnectFromHost();
}

void DroppingRelay::hangUp(Link *link)
{
    ++m_drops;
    // Disconnected first, so that the signals abort() causes do not come back into this relay for
    // the same link.
    link->server->disconnect(this);
    link->client->disconnect(this);
    link->server->abort();
    // What was written still reaches the client, then its connection ends.
    link->client->disconnectFromHost();
    emit dropped();
}

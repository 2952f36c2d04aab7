/*
 * Keeps the server's bytes in each link's toClient until release(), then passes them on as they
 * arrive. fromServer(), serverEnded() and release() all end in flush(), which alone writes to the
 * client and does nothing before the release.
 */
#include "lateserverrelay.h"

#include <QTcpSocket>

LateServerRelay::LateServerRelay(quint16 serverPort, QObject *parent)
    : TcpRelay(serverPort, parent)
{
}

void LateServerRelay::release()
{
    // Set before the loop, because flush() returns at once while it is false.
    m_released = true;
    for (Link *link : links())
        flush(link);
}

void LateServerRelay::fromServer(Link *link)
{
    if (!m_released && !link->heldSignalled && !link->toClient.isEmpty()) {
        link->heldSignalled = true;
        emit answerHeld();
    }
    flush(link);
}

void LateServerRelay::serverEnded(Link *link)
{
    // When the server ends before the release this does nothing; the flush in release() then
    // delivers the bytes and closes the client.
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
    // Either side ending ends the other once what is owed to it is out.
    if (link->server->state() == QAbstractSocket::UnconnectedState)
        link->client->disconnectFromHost();
}

/*
 * Queues outgoing bytes for one adb stream and lets a single packet be in flight. Writing,
 * closing, acceptance and acknowledgement all end in sendNext(), which decides from the flags
 * whether to send, wait or finish. Both ways of ending pass through closedByHost(), so closed() is
 * emitted once.
 */
#include "fakeadbstream.h"

#include "adbpacket.h"
#include "fakeadbconnection.h"

FakeAdbStream::FakeAdbStream(FakeAdbConnection *connection, quint32 localId,
                             const QString &service)
    : QObject(connection), m_connection(connection), m_localId(localId), m_service(service)
{
}

FakeAdbConnection *FakeAdbStream::connection() const
{
    return m_connection;
}

QString FakeAdbStream::service() const
{
    return m_service;
}

quint32 FakeAdbStream::localId() const
{
    return m_localId;
}

bool FakeAdbStream::isOpen() const
{
    return m_accepted && !m_finished;
}

void FakeAdbStream::write(const QByteArray &bytes)
{
    if (m_finished || m_closing)
        return;
    const int chunk = m_connection->maximumPayload();
    // With a 4096-byte payload limit, 10000 bytes become chunks of 4096, 4096 and 1808.
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        m_queue.append(bytes.mid(at, chunk));
    sendNext();
}

void FakeAdbStream::close()
{
    m_closing = true;
    sendNext();
}

void FakeAdbStream::accept(quint32 remoteId)
{
    m_remoteId = remoteId;
    m_accepted = true;
    emit opened();
    sendNext();
}

void FakeAdbStream::acknowledged()
{
    m_awaitingAcknowledgement = false;
    // An empty queue means the chunk just acknowledged was the last. A listener may write from
    // drained(); that write sends at once, and the sendNext() below then finds a packet in flight
    // and returns.
    if (m_queue.isEmpty() && !m_closing)
        emit drained();
    sendNext();
}

void FakeAdbStream::closedByHost()
{
    if (m_finished)
        return;
    m_finished = true;
    m_connection->forget(this);
    emit closed();
    deleteLater();
}

void FakeAdbStream::sendNext()
{
    if (!m_accepted || m_awaitingAcknowledgement || m_finished)
        return;
    if (m_queue.isEmpty()) {
        if (m_closing)
            finish();
        return;
    }
    m_awaitingAcknowledgement = true;
    m_connection->send(AdbPacket::Write, m_localId, m_remoteId, m_queue.takeFirst());
}

void FakeAdbStream::finish()
{
    m_connection->send(AdbPacket::Close, m_localId, m_remoteId);
    closedByHost();
}

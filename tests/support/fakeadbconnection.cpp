/*
 * Runs the device's half of an adb transport over a TCP socket. Incoming bytes gather in a buffer,
 * are cut into packets and dispatched by command; the packet's arg1 finds the stream by local id.
 * Both sides' streams share one table and one id counter. A stream sends through this connection
 * and takes itself out of the table when it ends. Once the socket is dropped, sending does
 * nothing, so late writers need no check of their own.
 */
#include "fakeadbconnection.h"

#include "fakeadbstream.h"

#include <QTcpSocket>

namespace {

// Checksums are skipped from this version on; adb 29 speaks it.
constexpr quint32 TransportVersion = 0x01000001;
constexpr int SmallestPayload = 4096;

} // namespace

FakeAdbConnection::FakeAdbConnection(QTcpSocket *socket, const QByteArray &banner,
                                     ServiceAcceptor acceptor, QObject *parent)
    : QObject(parent), m_socket(socket), m_banner(banner), m_acceptor(std::move(acceptor))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &FakeAdbConnection::readPackets);
    connect(m_socket, &QTcpSocket::disconnected, this, &FakeAdbConnection::drop);
}

// The stream enters the table before OPEN goes out, so the host's OKAY or CLSE finds it. Until
// that OKAY, anything written to it waits in its own queue.
FakeAdbStream *FakeAdbConnection::openStream(const QString &service)
{
    auto *stream = new FakeAdbStream(this, m_nextId++, service);
    m_streams.insert(stream->localId(), stream);
    send(AdbPacket::Open, stream->localId(), 0, service.toUtf8() + '\0');
    return stream;
}

void FakeAdbConnection::drop()
{
    if (!m_socket)
        return;
    // Streams end while the connection still stands, because each one calls forget() on it. The
    // socket's signals are cut before abort(), which would otherwise report the disconnection and
    // enter drop() again.
    closeAllStreams();
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket = nullptr;
    emit ended();
    deleteLater();
}

void FakeAdbConnection::send(quint32 command, quint32 arg0, quint32 arg1,
                             const QByteArray &payload)
{
    if (m_socket)
        m_socket->write(AdbPacket{command, arg0, arg1, payload}.encoded());
}

int FakeAdbConnection::maximumPayload() const
{
    return m_maximumPayload;
}

void FakeAdbConnection::forget(FakeAdbStream *stream)
{
    m_streams.remove(stream->localId());
}

void FakeAdbConnection::readPackets()
{
    // TCP may deliver a packet in pieces or several at once, so the buffer outlives the call and
    // the loop takes packets until none is complete. It tests m_socket each round because handling
    // a packet can lead to drop().
    m_buffer.append(m_socket->readAll());
    bool error = false;
    while (m_socket) {
        const std::optional<AdbPacket> packet = AdbPacket::take(m_buffer, error);
        if (!packet)
            break;
        handle(*packet);
    }
    if (error) {
        qWarning("[FakeAdbDevice] not an adb packet from the host; connection dropped");
        drop();
    }
}

void FakeAdbConnection::handle(const AdbPacket &packet)
{
    FakeAdbStream *target = stream(packet.arg1);
    switch (packet.command) {
    case AdbPacket::Connect:
        handleConnect(packet);
        break;
    case AdbPacket::Open:
        handleOpen(packet);
        break;
    case AdbPacket::Okay:
        // The first OKAY of a stream the device opened is the host's acceptance.
        if (target && target->isOpen())
            target->acknowledged();
        else if (target)
            target->accept(packet.arg0);
        break;
    case AdbPacket::Write:
        if (target) {
            // The OKAY leaves before the payload is handed on, so it precedes anything a receiver
            // writes in reply. The ids swap places: the device's own comes first, the host's
            // second.
            send(AdbPacket::Okay, packet.arg1, packet.arg0);
            emit target->received(packet.payload);
        }
        break;
    case AdbPacket::Close:
        if (target)
            target->closedByHost();
        break;
    default:
        break;
    }
}

void FakeAdbConnection::handleConnect(const AdbPacket &packet)
{
    // A second CNXN starts the transport anew.
    closeAllStreams();
    // A host offering 1024 bytes is raised to 4096; an offer above MaximumPayload is cut to it.
    m_maximumPayload =
        int(qBound<quint32>(SmallestPayload, packet.arg1, AdbPacket::MaximumPayload));
    send(AdbPacket::Connect, TransportVersion, AdbPacket::MaximumPayload, m_banner);
}

void FakeAdbConnection::handleOpen(const AdbPacket &packet)
{
    const qsizetype end = packet.payload.indexOf('\0');
    const QString service = QString::fromUtf8(end < 0 ? packet.payload : packet.payload.left(end));
    auto *stream = new FakeAdbStream(this, m_nextId++, service);
    m_streams.insert(stream->localId(), stream);
    // The acceptor runs before the OKAY, so a service may already write or close here: both wait
    // until accept() below. A refused stream is deleted at once, without closed(), and its CLSE
    // carries 0 as the device's id.
    if (!m_acceptor(stream)) {
        m_streams.remove(stream->localId());
        delete stream;
        send(AdbPacket::Close, 0, packet.arg0);
        return;
    }
    send(AdbPacket::Okay, stream->localId(), packet.arg0);
    stream->accept(packet.arg0);
}

void FakeAdbConnection::closeAllStreams()
{
    // Works on a copy, since each closedByHost() removes its stream from m_streams.
    const QList<FakeAdbStream *> streams = m_streams.values();
    for (FakeAdbStream *stream : streams)
        stream->closedByHost();
}

FakeAdbStream *FakeAdbConnection::stream(quint32 localId) const
{
    return m_streams.value(localId);
}

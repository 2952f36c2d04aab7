/*
 * Streams a generated tone over TCP at a set pace. accept() makes the newest connection the client
 * and restarts its clock and frame count; the timer then calls feed(), which queues whatever has
 * come due since. The byte and limit queries speak of that client alone.
 */
#include "tonestreamserver.h"

#include <QHostAddress>

#include <algorithm>

namespace {

constexpr int tickMs = 10;
constexpr qint64 headStartFrames = ToneGenerator::sampleRate / 10;

} // namespace

ToneStreamServer::ToneStreamServer(double pace, qint64 limitFrames, QObject *parent)
    : QObject(parent)
    , m_pace(pace)
    , m_limitFrames(limitFrames)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ToneStreamServer::accept);
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &ToneStreamServer::feed);
}

bool ToneStreamServer::listen()
{
    return m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

quint16 ToneStreamServer::port() const
{
    return m_server.serverPort();
}

QList<quint16> ToneStreamServer::clientPorts() const
{
    return m_clientPorts;
}

qint64 ToneStreamServer::bytesSent() const
{
    if (!m_client)
        return 0;
    // Frames given to the socket, less what still waits in its own buffer.
    return m_framesQueued * ToneGenerator::bytesPerFrame - m_client->bytesToWrite();
}

bool ToneStreamServer::limitSent() const
{
    return m_client && m_limitFrames >= 0 && m_framesQueued >= m_limitFrames
           && m_client->bytesToWrite() == 0;
}

void ToneStreamServer::accept()
{
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
        // Only the latest client is fed; the earlier ones stay open until they leave.
        connect(next, &QTcpSocket::disconnected, next, &QObject::deleteLater);
        // The tone itself is not restarted, so a later client hears it from the phase reached so
        // far.
        m_client = next;
        m_clientPorts << next->peerPort();
        m_framesQueued = 0;
        m_clock.start();
    }
    m_timer.start();
    feed();
}

void ToneStreamServer::feed()
{
    if (!m_client)
        return;
    // Reckoned from elapsed time, not from ticks, so a late tick is made up for: at pace 1, 10 ms
    // in, 4800 + 480 = 5280 frames are due.
    qint64 due = headStartFrames + qint64(double(m_clock.elapsed()) * m_pace
                                          * ToneGenerator::sampleRate / 1000);
    if (m_limitFrames >= 0)
        due = std::min(due, m_limitFrames);
    if (due > m_framesQueued) {
        m_client->write(m_tone.next(due - m_framesQueued));
        m_framesQueued = due;
    }
}

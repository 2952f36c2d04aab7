/*
 * Accepts TCP connections and drains UDP datagrams on a shared port number, counting both and
 * announcing each through reached(). The constructor wires the signals before it binds, and port()
 * tells whether both sockets came up. Connections get their slot in the received list on
 * acceptance, so a silent one still shows as an empty entry.
 */
#include "loopbacktrap.h"

#include <QNetworkDatagram>
#include <QTcpSocket>

LoopbackTrap::LoopbackTrap()
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackTrap::acceptConnections);
    connect(&m_udp, &QUdpSocket::readyRead, this, &LoopbackTrap::readDatagrams);
    // The UDP socket takes the listener's port, so that one number serves both.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!m_server.listen(QHostAddress::LocalHost))
            return;
        // A port free for TCP may be taken for UDP; the listener then closes and the next round
        // asks the system for another.
        if (m_udp.bind(QHostAddress::LocalHost, m_server.serverPort()))
            return;
        m_server.close();
    }
}

quint16 LoopbackTrap::port() const
{
    return m_server.isListening() && m_udp.state() == QAbstractSocket::BoundState
               ? m_server.serverPort()
               : 0;
}

int LoopbackTrap::connections() const
{
    return m_connections;
}

int LoopbackTrap::datagrams() const
{
    return m_datagrams;
}

QList<QByteArray> LoopbackTrap::received() const
{
    return m_received;
}

void LoopbackTrap::reset()
{
    m_connections = 0;
    m_datagrams = 0;
    m_received.clear();
}

void LoopbackTrap::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        const qsizetype index = m_received.size();
        m_received.append(QByteArray());
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] {
            const QByteArray bytes = socket->readAll();
            // The index check covers a reset() that emptied the list while the connection lived.
            // The limit is tested before appending, so 500 bytes kept and 600 more arriving make
            // 1012.
            if (index < m_received.size() && m_received[index].size() < 512)
                m_received[index].append(bytes.left(512));
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        emit reached();
    }
}

void LoopbackTrap::readDatagrams()
{
    while (m_udp.hasPendingDatagrams()) {
        // The datagram's content is dropped, but it has to be read for the loop to move on.
        m_udp.receiveDatagram();
        ++m_datagrams;
        emit reached();
    }
}

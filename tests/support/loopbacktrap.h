#pragma once

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>

// A TCP listener and a UDP socket on one port of 127.0.0.1 that count what
// reaches them: every connection accepted (its first bytes kept, to tell
// what came) and every datagram (a STUN request of WebRTC, a DNS query).
// Pages under test name it as 127.0.0.1 and as any "*.localhost" host, which
// the web engine resolves to 127.0.0.1 itself. GUI thread.
class LoopbackTrap : public QObject
{
    Q_OBJECT
public:
    LoopbackTrap();

    // 0 when either socket could not be bound.
    quint16 port() const;
    int connections() const;
    int datagrams() const;
    // The first bytes of each connection, as they came.
    QList<QByteArray> received() const;
    void reset();

signals:
    void reached();

private:
    void acceptConnections();
    void readDatagrams();

    QTcpServer m_server;
    QUdpSocket m_udp;
    int m_connections = 0;
    int m_datagrams = 0;
    QList<QByteArray> m_received;
};

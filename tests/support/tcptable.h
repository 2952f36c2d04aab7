#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The kernel's table of this network namespace's IPv4 TCP sockets
// (/proc/net/tcp): what a socket holds unread or unsent, seen from outside the
// program that owns it.
class TcpTable
{
public:
    struct Entry
    {
        quint16 localPort = 0;
        quint16 remotePort = 0;
        int state = 0; // the kernel's TCP state, 1 being ESTABLISHED
        qint64 sendQueue = 0;
        qint64 receiveQueue = 0;
    };
    static constexpr int Established = 1;

    static TcpTable read();
    // A table as /proc/net/tcp prints it, such as a copy made by a script.
    static TcpTable parse(const QByteArray &text);

    // The socket between these ports of 127.0.0.1, seen from its local end.
    std::optional<Entry> find(quint16 localPort, quint16 remotePort) const;

private:
    QList<Entry> m_entries;
};

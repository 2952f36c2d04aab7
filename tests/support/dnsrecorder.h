#pragma once

#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUdpSocket>

// Before any thread of the process exists: a network of the process's own in
// which only loopback is up (enterLoopbackOnlyNetwork), and, in a mount
// namespace of its own, an /etc/resolv.conf that names 127.0.0.1 alone, so
// that every name this process or a program it starts looks up through DNS
// asks a DnsRecorder. Needs root; false with the reason in error otherwise.
bool enterNetworkWithOwnResolver(QString *error);

// The resolver on 127.0.0.1:53 of enterNetworkWithOwnResolver: it records the
// name of every question (over UDP) and every TCP connection, and refuses
// each question at once. Main thread: it answers from the event loop.
class DnsRecorder : public QObject
{
public:
    bool listen();
    // The names asked, in order; a TCP connection is "<tcp>".
    QStringList names() const { return m_names; }
    void clear() { m_names.clear(); }

private:
    void answer();
    static QString questionName(const QByteArray &query);

    QUdpSocket m_udp;
    QTcpServer m_tcp;
    QStringList m_names;
};

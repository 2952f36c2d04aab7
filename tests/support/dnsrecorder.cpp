#include "dnsrecorder.h"

#include "loopbacknetwork.h"

#include <QNetworkDatagram>
#include <QTcpSocket>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

namespace {

constexpr quint16 DnsPort = 53;
constexpr char ResolverFile[] = "/tmp/dns-recorder-resolv.conf";

QString systemError(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeResolverFile()
{
    std::FILE *file = std::fopen(ResolverFile, "w");
    if (!file)
        return false;
    const bool written = std::fputs("nameserver 127.0.0.1\noptions attempts:1\n", file) >= 0;
    // The file is closed even after a failed write, and a failure that shows up only when the
    // buffer is flushed counts too.
    return std::fclose(file) == 0 && written;
}

} // namespace

bool enterNetworkWithOwnResolver(QString *error)
{
    if (!enterLoopbackOnlyNetwork(error))
        return false;
    // The bind mount stays in this process's own view of the file system.
    if (::unshare(CLONE_NEWNS) != 0) {
        *error = systemError("unshare(CLONE_NEWNS)");
        return false;
    }
    // Where the root mount is shared, the bind mount below would otherwise spread to the namespace
    // this one was copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = systemError("making the mounts private");
        return false;
    }
    if (!writeResolverFile()) {
        *error = systemError("writing the resolver file");
        return false;
    }
    if (::mount(ResolverFile, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        *error = systemError("mounting the resolver file");
        return false;
    }
    return true;
}

bool DnsRecorder::listen()
{
    QObject::connect(&m_udp, &QUdpSocket::readyRead, this, [this] { answer(); });
    QObject::connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
            m_names << QStringLiteral("<tcp>");
            socket->abort();
            socket->deleteLater();
        }
    });
    return m_udp.bind(QHostAddress::LocalHost, DnsPort)
           && m_tcp.listen(QHostAddress::LocalHost, DnsPort);
}

// REFUSED for the question as it came: the asker stops at once.
void DnsRecorder::answer()
{
    while (m_udp.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp.receiveDatagram();
        QByteArray reply = datagram.data();
        if (reply.size() < 12)
            continue;
        // The name gives the question's length, one character per byte: "a.example" has 9
        // characters and 11 bytes on the wire, so the reply is cut to 12 + 11 + 4 = 27 bytes.
        const QString name = questionName(reply);
        m_names << name;
        // The header with only the question: its name's labels, its end, type and class.
        reply.truncate(12 + (name.isEmpty() ? 1 : int(name.size()) + 2) + 4);
        reply[2] = char(reply.at(2) | 0x80);
        reply[3] = char((reply.at(3) & 0xf0) | 0x05);
        // Bytes 6 to 11 count the answer, authority and additional records. Any that the query
        // carried were just cut off, so the counts must drop to zero.
        for (int count = 6; count < 12; ++count)
            reply[count] = 0;
        m_udp.writeDatagram(datagram.makeReply(reply));
    }
}

QString DnsRecorder::questionName(const QByteArray &query)
{
    QStringList labels;
    for (int at = 12; at < query.size() && query.at(at) != 0;) {
        const int length = quint8(query.at(at));
        labels << QString::fromLatin1(query.mid(at + 1, length));
        at += length + 1;
    }
    return labels.join(QLatin1Char('.'));
}

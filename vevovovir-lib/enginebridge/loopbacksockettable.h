#pragma once

#include "vevovovirlib_global.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The system's TCP sockets as /proc/net/tcp and /proc/net/tcp6 list them, and the
// processes that own them through the socket links in /proc/<pid>/fd.
// Thread: any; every call reads /proc afresh.
class VEVOVOVIRLIB_EXPORT LoopbackSocketTable
{
public:
    enum State { Established = 0x01, SynSent = 0x02, Listen = 0x0A };

    struct Entry
    {
        QString localAddress;
        quint16 localPort = 0;
        QString remoteAddress;
        quint16 remotePort = 0;
        int state = 0;
        uint uid = 0;
        quint64 inode = 0;
    };

    // Every socket of both tables.
    static QList<Entry> read();
    // The IPv4 table can be opened (not hidden from this process).
    static bool isReadable();
    // The entries of one table's text (the format of /proc/net/tcp or tcp6).
    static QList<Entry> parse(const QByteArray &table);
    // The owning process of each inode found, this process first (a child that
    // inherited one of its sockets does not own it); inodes of processes that
    // cannot be read (another user's, gone) are missing.
    static QHash<quint64, qint64> owners(const QSet<quint64> &inodes);
    // The process's command line, arguments separated by spaces; empty when unreadable.
    static QString commandLine(qint64 pid);
    static bool isLoopback(const QString &address);

private:
    static void addOwner(QHash<quint64, qint64> &found, const QSet<quint64> &inodes, qint64 pid);
};

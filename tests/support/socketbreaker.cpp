#include "socketbreaker.h"

#include "enginebridge/loopbacksockettable.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/socket.h>

bool SocketBreaker::shutDownLocalPort(quint16 localPort)
{
    QSet<quint64> inodes;
    for (const auto &entry : LoopbackSocketTable::read()) {
        if (entry.state == LoopbackSocketTable::Established && entry.localPort == localPort
            && LoopbackSocketTable::isLoopback(entry.localAddress))
            inodes.insert(entry.inode);
    }
    int broken = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString &name : descriptors.entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(name));
        // "socket:[inode]"; symLinkTarget makes it absolute, so match the tail.
        const qsizetype open = target.lastIndexOf(QLatin1String("socket:["));
        if (open < 0)
            continue;
        const quint64 inode = target.mid(open + 8).chopped(1).toULongLong();
        if (inodes.contains(inode) && ::shutdown(name.toInt(), SHUT_RDWR) == 0)
            ++broken;
    }
    return broken > 0;
}

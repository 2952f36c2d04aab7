#include "devtoolsportwatcher.h"

#include "devtoolsendpoint.h"
#include "loopbacksockettable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <unistd.h>

DevToolsPortWatcher *DevToolsPortWatcher::instance()
{
    static QPointer<DevToolsPortWatcher> watcher;
    if (!watcher) {
        watcher = new DevToolsPortWatcher;
        watcher->setParent(QCoreApplication::instance());
    }
    return watcher;
}

DevToolsPortWatcher::DevToolsPortWatcher()
    : m_timer(new QTimer(this))
{
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DevToolsPortWatcher::scan);
    if (!DevToolsEndpoint::port())
        return;
    m_timer->start();
    if (!LoopbackSocketTable::isReadable())
        qWarning().noquote() << "The kernel's socket tables cannot be read: other clients of "
                                "the DevTools endpoint cannot be detected";
}

DevToolsPortWatcher::~DevToolsPortWatcher() = default;

QList<DevToolsPortWatcher::Client> DevToolsPortWatcher::clients() const
{
    return m_clients;
}

void DevToolsPortWatcher::scan()
{
    const quint16 port = DevToolsEndpoint::port();
    if (!port)
        return;
    QList<LoopbackSocketTable::Entry> fresh;
    QSet<quint64> inodes;
    for (const auto &entry : LoopbackSocketTable::read()) {
        const bool client = entry.remotePort == port
                         && LoopbackSocketTable::isLoopback(entry.remoteAddress)
                         && (entry.state == LoopbackSocketTable::Established
                             || entry.state == LoopbackSocketTable::SynSent);
        if (client && entry.inode && !m_seen.contains(entry.inode)) {
            fresh.append(entry);
            inodes.insert(entry.inode);
        }
    }
    if (fresh.isEmpty())
        return;
    const auto owners = LoopbackSocketTable::owners(inodes);
    for (const auto &entry : std::as_const(fresh)) {
        m_seen.insert(entry.inode);
        const qint64 pid = owners.value(entry.inode, -1);
        // This process's connections are the layer's own (discovery and the client).
        if (pid == qint64(::getpid()))
            continue;
        Client client;
        client.pid = pid;
        client.uid = entry.uid;
        client.commandLine = pid > 0 ? LoopbackSocketTable::commandLine(pid) : QString();
        client.address = QStringLiteral("%1:%2").arg(entry.localAddress).arg(entry.localPort);
        report(client);
    }
}

void DevToolsPortWatcher::report(Client client)
{
    const QString owner = client.pid > 0
        ? QStringLiteral("process %1 (uid %2): %3").arg(client.pid).arg(client.uid)
              .arg(client.commandLine.isEmpty() ? QStringLiteral("command line unreadable")
                                                : client.commandLine)
        : QStringLiteral("a process of uid %1 that could not be identified").arg(client.uid);
    client.warning = QStringLiteral("Another client is connected to the web engine's "
                                    "DevTools endpoint 127.0.0.1:%1 from %2: %3")
                         .arg(DevToolsEndpoint::port()).arg(client.address, owner);
    qWarning().noquote() << client.warning;
    m_clients.append(client);
    emit foreignClientDetected(client.pid, client.commandLine, client.warning);
}

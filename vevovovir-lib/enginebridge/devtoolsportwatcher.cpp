/*
 * Polls the connections to the DevTools port on a timer and warns once for each connection held by
 * another process. scan() starts a look on a pool thread with a copy of the inodes already judged,
 * look() gathers the new connections and their owners without touching the object, and
 * lookFinished() judges them back on the watcher's own thread and passes the foreign ones to
 * report(). m_looking keeps a second look from starting before the first has ended. The seen
 * inodes and the client list are changed outside the pool thread, so they need no lock.
 */
#include "devtoolsportwatcher.h"

#include "devtoolsendpoint.h"
#include "loopbacksocketquery.h"
#include "loopbacksockettable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <memory>

#include <unistd.h>

DevToolsPortWatcher *DevToolsPortWatcher::instance()
{
    // The pointer clears itself when the application object deletes its child, so a deleted
    // watcher is not handed out.
    static QPointer<DevToolsPortWatcher> watcher;
    if (!watcher) {
        watcher = new DevToolsPortWatcher;
        watcher->setParent(QCoreApplication::instance());
    }
    return watcher;
}

DevToolsPortWatcher::DevToolsPortWatcher()
    : m_timer(new QTimer(this))
    , m_look(new QFutureWatcher<QList<Sighting>>(this))
{
    connect(m_look, &QFutureWatcher<QList<Sighting>>::finished, this,
            &DevToolsPortWatcher::lookFinished);
    m_timer->setInterval(IntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DevToolsPortWatcher::scan);
    // With port 0 the timer stays stopped, and a scan() called by hand returns as well.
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
    // A tick during a look is dropped, not queued: if a look takes 600 ms, the ticks at 250 and
    // 500 ms do nothing and the one at 750 ms starts the next.
    if (!port || m_looking)
        return;
    m_looking = true;
    auto promise = std::make_shared<QPromise<QList<Sighting>>>();
    m_look->setFuture(promise->future());
    // The task holds the promise and its own copy of the seen inodes but not this, so it does not
    // depend on the watcher outliving it.
    QThreadPool::globalInstance()->start([promise, port, seen = m_seen] {
        promise->start();
        promise->addResult(look(port, seen));
        promise->finish();
    });
}

QList<DevToolsPortWatcher::Sighting> DevToolsPortWatcher::look(quint16 port,
                                                                 const QSet<quint64> &seen)
{
    // The kernel asked for the port's connections alone; the whole table only
    // where it cannot be asked.
    const auto asked = LoopbackSocketQuery::connectionsTo(port);
    const QList<LoopbackSocketTable::Entry> entries = asked ? *asked : LoopbackSocketTable::read();
    QList<LoopbackSocketTable::Entry> fresh;
    QSet<quint64> inodes;
    for (const auto &entry : entries) {
        // A loopback connection has two ends in the table. The client's end has the port as its
        // remote port; the engine's end has it as the local one and is passed over.
        const bool client = entry.remotePort == port
                         && LoopbackSocketTable::isLoopback(entry.remoteAddress)
                         && (entry.state == LoopbackSocketTable::Established
                             || entry.state == LoopbackSocketTable::SynSent);
        if (client && entry.inode && !seen.contains(entry.inode)) {
            fresh.append(entry);
            inodes.insert(entry.inode);
        }
    }
    QList<Sighting> sightings;
    // Finding owners is left out when nothing is new, which is the usual tick.
    if (fresh.isEmpty())
        return sightings;
    const auto owners = LoopbackSocketTable::owners(inodes);
    for (const auto &entry : std::as_const(fresh)) {
        Sighting sighting;
        sighting.inode = entry.inode;
        Client &client = sighting.client;
        client.pid = owners.value(entry.inode, -1);
        client.uid = entry.uid;
        // This process's connections are the layer's own (discovery and the client).
        if (client.pid > 0 && client.pid != qint64(::getpid()))
            client.commandLine = LoopbackSocketTable::commandLine(client.pid);
        client.address = QStringLiteral("%1:%2").arg(entry.localAddress).arg(entry.localPort);
        sightings.append(sighting);
    }
    return sightings;
}

void DevToolsPortWatcher::lookFinished()
{
    m_looking = false;
    // A future that ended without a result has nothing for result() to return.
    if (m_look->future().resultCount() == 0)
        return;
    const QList<Sighting> sightings = m_look->result();
    for (const Sighting &sighting : sightings) {
        if (m_seen.contains(sighting.inode))
            continue;
        // This process's own connections are recorded too, so later looks skip them. An unknown
        // owner (-1) differs from our pid and is reported.
        m_seen.insert(sighting.inode);
        if (sighting.client.pid != qint64(::getpid()))
            report(sighting.client);
    }
}

void DevToolsPortWatcher::report(Client client)
{
    const QString owner = client.pid > 0
        ? QStringLiteral("process %1 (uid %2): %3").arg(client.pid).arg(client.uid)
              .arg(client.commandLine.isEmpty() ? QStringLiteral("command line unreadable")
                                                : client.commandLine)
        : QStringLiteral("a process of uid %1 that could not be identified").arg(client.uid);
    // Address and owner go in with one arg() call, so a "%1" inside a command line is left as
    // text.
    client.warning = QStringLiteral("Another client is connected to the web engine's "
                                    "DevTools endpoint 127.0.0.1:%1 from %2: %3")
                         .arg(DevToolsEndpoint::port()).arg(client.address, owner);
    qWarning().noquote() << client.warning;
    // Stored before the signal, so a slot that calls clients() finds the new entry.
    m_clients.append(client);
    emit foreignClientDetected(client.pid, client.commandLine, client.warning);
}

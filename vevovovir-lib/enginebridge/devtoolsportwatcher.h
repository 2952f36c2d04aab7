#pragma once

#include "vevovovirlib_global.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QTimer;

// Watches the DevTools endpoint for clients other than this process. The endpoint
// has no client authentication: any local process could attach and read or steer
// the pages. Each foreign connection is reported once, as a warning the browser
// writes to its log and to the acquisition's chain of custody.
// Found through the kernel's socket diagnostics (netlink sock_diag: the connections
// to the port alone), or where those cannot be asked /proc/net/tcp and tcp6, and the
// socket links of /proc/<pid>/fd (their owners). A client that connects and leaves
// between two scans, or lives in another network namespace, is not seen.
// The look runs on a pool thread: with thousands of sockets on the system (closed
// connections linger for a minute) reading the whole tables takes tens of
// milliseconds, which on the GUI thread would hold up every page load of the process.
// Thread: GUI thread (the reading aside).
class VEVOVOVIRLIB_EXPORT DevToolsPortWatcher : public QObject
{
    Q_OBJECT

public:
    struct Client
    {
        qint64 pid = -1; // -1: the owner could not be read (another user's process, gone)
        uint uid = 0;
        QString commandLine;
        QString address; // the client's end, "127.0.0.1:54321"
        QString warning;
    };

    // One per process; watches from the first call while the endpoint is prepared.
    static DevToolsPortWatcher *instance();
    ~DevToolsPortWatcher() override;

    // Every foreign client seen so far, in order (for a listener that came late).
    QList<Client> clients() const;
    // Starts a look at once instead of at the next tick, unless one is under way;
    // what it finds is reported when it ends.
    void scan();

    static constexpr int IntervalMs = 250;

signals:
    void foreignClientDetected(qint64 pid, const QString &commandLine, const QString &warning);

private:
    // A connection to the port not judged before, with its owner.
    struct Sighting
    {
        quint64 inode = 0;
        Client client;
    };

    DevToolsPortWatcher();
    // Pool thread: the client connections to the port that are not in seen.
    static QList<Sighting> look(quint16 port, const QSet<quint64> &seen);
    void lookFinished();
    void report(Client client);

    QTimer *m_timer = nullptr;
    QFutureWatcher<QList<Sighting>> *m_look = nullptr;
    bool m_looking = false;
    QSet<quint64> m_seen; // socket inodes already judged
    QList<Client> m_clients;
};

#pragma once

#include "vevovovirlib_global.h"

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
// Found through /proc/net/tcp and /proc/net/tcp6 (connections to the port) and the
// socket links of /proc/<pid>/fd (their owners). A client that connects and leaves
// between two scans, or lives in another network namespace, is not seen.
// Thread: GUI thread.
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
    // Looks at once instead of at the next tick.
    void scan();

    static constexpr int IntervalMs = 250;

signals:
    void foreignClientDetected(qint64 pid, const QString &commandLine, const QString &warning);

private:
    DevToolsPortWatcher();
    void report(Client client);

    QTimer *m_timer = nullptr;
    QSet<quint64> m_seen; // socket inodes already judged
    QList<Client> m_clients;
};

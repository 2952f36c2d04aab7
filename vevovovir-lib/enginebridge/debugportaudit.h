#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class AcquisitionDatabase;
class DevToolsPortWatcher;
class SessionInfo;

// Records every other client of the DevTools endpoint in an acquisition's chain of
// custody: one System event per client, its description the watcher's warning (the
// client's process id, command line and address). Clients the watcher saw before the
// audit began are recorded when it begins: they may still read or steer the pages.
// The warning itself is logged by the watcher when it sees the client; a client that
// cannot be recorded is logged as critical.
// Thread: the GUI thread, which owns the watcher and the acquisition database.
class VEVOVOVIRLIB_EXPORT DebugPortAudit : public QObject
{
    Q_OBJECT

public:
    // sourceAddress: what the chain of custody stores as the event's source address.
    DebugPortAudit(DevToolsPortWatcher *watcher, QSharedPointer<AcquisitionDatabase> database,
                   QSharedPointer<SessionInfo> session, const QString &sourceAddress,
                   QObject *parent = nullptr);
    ~DebugPortAudit() override;

    // Clients recorded, and clients whose event the database refused.
    int recorded() const;
    int failed() const;

private:
    void record(qint64 pid, const QString &commandLine, const QString &warning);

    QSharedPointer<AcquisitionDatabase> m_database;
    QSharedPointer<SessionInfo> m_session;
    QString m_sourceAddress;
    int m_recorded = 0;
    int m_failed = 0;
};

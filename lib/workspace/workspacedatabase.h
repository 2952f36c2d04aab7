#pragma once

#include "norvalib_global.h"

#include "foundation/sqlquerywrapper.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The database of one workspace and the lock that serialises its writes.
// It works on a connection that its creator opened and registered; the creator
// also closes and removes it after this object is gone.
// Thread: transaction() and transactionCommit() are called in pairs by one thread;
// stop() may be called from any thread.
class NORVALIB_EXPORT WorkspaceDatabase : public QObject
{
    Q_OBJECT

public:
    // Name of the identifier column of the workspace (and acquisition) tables.
    static const QString DBField_ID;
    static const QString DBField_TabID; // "Tab_ID"
    static const QString DBField_UID;   // "UID"
    static const QString DBTable_Tab;   // "Tab"

    explicit WorkspaceDatabase(const QSqlDatabase &connection, QObject *parent = nullptr);

    // The workspace's own connection, shared by every workspace table. Tables
    // clone it for connections of their own; the pointer lives as long as this.
    QSqlDatabase *db();

    // A new query on the workspace connection, finished and cleared on destruction.
    SqlQueryWrapper sqlQueryWrapper() const;

    // Locks and begins a transaction; on true the caller holds the lock until it
    // calls transactionCommit() exactly once. The name appears in commit errors.
    bool transaction(const QString &name);
    // Commits (rolls back on failure) and releases the lock; true when committed.
    bool transactionCommit();
    // Refuses every later transaction; one already granted finishes normally.
    void stop();

private:
    QSqlDatabase m_connection;
    QMutex m_mutex;
    QString m_transactionName;
    bool m_stopping = false;
};

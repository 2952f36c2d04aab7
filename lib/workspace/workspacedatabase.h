#pragma once

#include "norvalib_global.h"

#include "foundation/sqlquerywrapper.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The database of one workspace, the lock that serialises its writes and the
// identifier tables "Resource" and "Tab" that map resource and tab UIDs to keys.
// It works on a connection that its creator opened and registered; the creator
// also closes and removes it after this object is gone.
// Thread: transaction() and transactionCommit() are called in pairs by one thread;
// stop(), getResourceId() and getTabId() may be called from any thread (never
// between transaction() and transactionCommit() of the same thread).
class NORVALIB_EXPORT WorkspaceDatabase : public QObject
{
    Q_OBJECT

public:
    // Name of the identifier column of the workspace (and acquisition) tables.
    static const QString DBField_ID;
    static const QString DBField_TabID;      // "Tab_ID"
    static const QString DBField_UID;        // "UID"
    static const QString DBField_ResourceID; // "Resource_ID"
    static const QString DBTable_Tab;        // "Tab"
    static const QString DBTable_Resource;   // "Resource"

    // On an open Firebird connection creates the identifier tables when missing
    // and loads their UIDs.
    explicit WorkspaceDatabase(const QSqlDatabase &connection, QObject *parent = nullptr);
    ~WorkspaceDatabase() override;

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
    // Stops the captured-traffic table (its queued rows are still written), then
    // refuses every later transaction (one already granted finishes normally),
    // then stops the full-text table. Only the first call acts.
    void stop();

    // The "Resource" key of the UID, inserting a row for a new UID; -1 on failure.
    int getResourceId(const QString &uid);
    // The "Tab" key of the UID; a new UID gets a row tied to the resource key when
    // that key is 0 or more, and -1 without a row when it is negative. -1 on failure.
    int getTabId(const QString &uid, const int &resourceId);
    // Adds the UID -> ID pairs of a table with the columns "ID" and "UID" to map.
    void loadEntries(const QString &table, QMap<QString, int> &map);

signals:
    // Emitted by the first stop() on its calling thread, while transactions are
    // still granted: the captured-traffic table, a layer above, stops on it.
    void stopRequested();

private:
    void createIdentifierTables();
    // The key of a new identifier row, remembered in cache; -1 on failure.
    int insertIdentifier(const QString &operation, const QString &statement,
                         const QList<QVariant> &values, QMap<QString, int> &cache);
    int cachedId(const QMap<QString, int> &cache, const QString &uid) const;

    QSqlDatabase m_connection;
    QMutex m_mutex;
    QString m_transactionName;
    bool m_stopping = false;
    bool m_stopRequested = false;
    // The caches stand for the identifier tables; guarded by m_cacheLock.
    QMap<QString, int> m_resourceIds;
    QMap<QString, int> m_tabIds;
    mutable QMutex m_cacheLock;
};

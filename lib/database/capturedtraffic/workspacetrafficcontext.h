#pragma once

#include "foundation/sqlquerywrapper.h"

#include <QPointer>
#include <QString>

class Alerts;
class QObject;
class QSqlDatabase;
class RequestResponse;
class WorkspaceDatabase;

// What the workspace table takes from its workspace: the workspace database with
// its tab and resource keys, and the alert list. Empty for the acquisition form.
// Thread: each call runs on the caller's thread under the workspace database's
// own locking; both objects are guarded against deletion, not owned.
class WorkspaceTrafficContext
{
public:
    WorkspaceTrafficContext() = default;
    // The database is the parent when that is a WorkspaceDatabase; alerts may be null.
    WorkspaceTrafficContext(QObject *parent, Alerts *alerts);

    WorkspaceDatabase *database() const;
    // The workspace's own connection; null without a workspace database.
    QSqlDatabase *connection() const;
    Alerts *alerts() const;

    // The tab of the exchange; both lookups create their rows for new UIDs.
    // -1 without a workspace database; a tab missing from it is logged.
    int tabIdOf(const RequestResponse &exchange) const;
    // The tab of the UID, looked up with the same UID as its resource (rows are
    // created for a new UID); -1 without a workspace database.
    int tabIdOfResource(const QString &uid) const;
    // The tab of the UID; never creates a tab: an unknown UID gives -1.
    int existingTabId(const QString &uid) const;
    // A query on the workspace connection, or on the fallback without one.
    SqlQueryWrapper queryWrapper(const QSqlDatabase &fallback) const;

private:
    QPointer<WorkspaceDatabase> m_database;
    QPointer<Alerts> m_alerts;
};

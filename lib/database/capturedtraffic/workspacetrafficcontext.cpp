/*
 * Answers tab, connection and query requests through a guarded pointer to the workspace database.
 * The pointer turns null once the database is deleted, so the lookups test it on each call and
 * then give -1, null or a query on the caller's fallback connection.
 */
#include "database/capturedtraffic/workspacetrafficcontext.h"

#include "database/requestresponse.h"
#include "alerts/alerts.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>

// A null parent, or one of another type, makes the cast null, which is the state without a
// workspace.
WorkspaceTrafficContext::WorkspaceTrafficContext(QObject *parent, Alerts *alerts)
    : m_database(qobject_cast<WorkspaceDatabase *>(parent))
    , m_alerts(alerts)
{
}

WorkspaceDatabase *WorkspaceTrafficContext::database() const
{
    return m_database.data();
}

QSqlDatabase *WorkspaceTrafficContext::connection() const
{
    return m_database ? m_database->db() : nullptr;
}

Alerts *WorkspaceTrafficContext::alerts() const
{
    return m_alerts.data();
}

int WorkspaceTrafficContext::tabIdOf(const RequestResponse &exchange) const
{
    if (!m_database)
        return -1;
    const int resourceId = m_database->getResourceId(exchange.resourceKey);
    const int tabId = m_database->getTabId(exchange.tabKey, resourceId);
    if (tabId < 0)
        qWarning().noquote() << "RR exchange recorded without a tab" << "tab" << exchange.tabKey
                             << "url" << exchange.requestUrl().toString();
    return tabId;
}

int WorkspaceTrafficContext::tabIdOfResource(const QString &uid) const
{
    if (!m_database)
        return -1;
    const int resourceId = m_database->getResourceId(uid);
    return m_database->getTabId(uid, resourceId);
}

int WorkspaceTrafficContext::existingTabId(const QString &uid) const
{
    // The -1 takes the place of the resource id, so no resource row is looked up or created here.
    return m_database ? m_database->getTabId(uid, -1) : -1;
}

SqlQueryWrapper WorkspaceTrafficContext::queryWrapper(const QSqlDatabase &fallback) const
{
    return m_database ? m_database->sqlQueryWrapper() : SqlQueryWrapper(fallback);
}

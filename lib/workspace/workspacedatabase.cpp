#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

const QString WorkspaceDatabase::DBField_ID = QStringLiteral("ID");
const QString WorkspaceDatabase::DBField_TabID = QStringLiteral("Tab_ID");
const QString WorkspaceDatabase::DBField_UID = QStringLiteral("UID");
const QString WorkspaceDatabase::DBTable_Tab = QStringLiteral("Tab");

WorkspaceDatabase::WorkspaceDatabase(const QSqlDatabase &connection, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
{
}

QSqlDatabase *WorkspaceDatabase::db()
{
    return &m_connection;
}

SqlQueryWrapper WorkspaceDatabase::sqlQueryWrapper() const
{
    return SqlQueryWrapper(m_connection);
}

bool WorkspaceDatabase::transaction(const QString &name)
{
    m_mutex.lock();
    if (m_stopping) {
        qCritical() << "transaction on quiting";
        m_mutex.unlock();
        return false;
    }
    m_transactionName = name;
    if (m_connection.transaction())
        return true;
    qCritical() << "WorkspaceDatabase transaction error" << m_connection.lastError().text();
    m_mutex.unlock();
    return false;
}

bool WorkspaceDatabase::transactionCommit()
{
    const bool committed = m_connection.commit();
    if (!committed) {
        qCritical() << "WorkspaceDatabase transaction commit error" << m_transactionName
                    << m_connection.lastError().text();
        m_connection.rollback();
    }
    m_mutex.unlock();
    return committed;
}

void WorkspaceDatabase::stop()
{
    QMutexLocker locker(&m_mutex);
    m_stopping = true;
}

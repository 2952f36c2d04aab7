#include "database/capturedtraffic/tablerequestresponse.h"

#include "database/capturedtraffic/requestresponserow.h"
#include "database/requestresponse.h"
#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

void TableRequestResponse::load(const QString &tabUid)
{
    m_current = nullptr;
    Util::freeVariantList(m_entries);
    setIsLoading(true);
    const int tabId = m_workspace.existingTabId(tabUid);
    if (tabId < 0)
        qWarning().noquote() << "TableRequestResponse::load unknown tab" << tabUid;
    {
        QMutexLocker locker(&m_connectionLock);
        QSqlQuery query(m_connection);
        query.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?")
                          .arg(tableName, WorkspaceDatabase::DBField_TabID));
        query.addBindValue(tabId);
        if (query.exec())
            appendEntries(query);
        else
            qCritical().noquote() << "TableRequestResponse::load" << query.lastError().text()
                                  << query.lastQuery() << tabId;
        query.finish();
    }
    setIsLoading(false);
    emit entriesChanged();
}

void TableRequestResponse::appendEntries(QSqlQuery &query)
{
    while (query.next()) {
        const QSqlRecord record = query.record();
        RequestResponse *exchange = RequestResponseRow::fromRecord(
            record, record.value(Target).toString(),
            record.value(WorkspaceDatabase::DBField_UID).toString(), this);
        applyStoredSizes(exchange);
        m_entries.append(QVariant::fromValue(exchange));
    }
}

void TableRequestResponse::erase(const QString &uid)
{
    QMutexLocker writer(&m_writeLock);
    if (isStopped())
        return;
    const int tabId = uid.isEmpty() ? -1 : m_workspace.tabIdOfResource(uid);
    // Without its tab the rows cannot be told apart; the view must not show them gone.
    if (!uid.isEmpty() && tabId < 0) {
        qWarning().noquote() << "TableRequestResponse::erase found no tab for" << uid;
        return;
    }
    if (!deleteRows(tabId, uid.isEmpty()))
        return;
    m_current = nullptr;
    Util::freeVariantList(m_entries);
    emit currentChanged();
    emit entriesChanged();
}

// True when committed; otherwise rolled back and logged.
bool TableRequestResponse::deleteRows(int tabId, bool all)
{
    QMutexLocker locker(&m_connectionLock);
    if (!m_connection.transaction()) {
        qCritical().noquote() << "trans TableRequestResponse::erase"
                              << m_connection.lastError().text();
        return false;
    }
    QSqlQuery query(m_connection);
    bool ok = false;
    if (all) {
        ok = query.exec(QStringLiteral("DELETE FROM \"%1\"").arg(tableName));
    } else if (query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = ?")
                                 .arg(tableName, WorkspaceDatabase::DBField_TabID))) {
        query.addBindValue(tabId);
        ok = query.exec();
    }
    if (!ok) {
        qCritical().noquote() << "TableRequestResponse::erase" << query.lastError().text()
                              << query.lastQuery() << tabId;
        m_connection.rollback();
        return false;
    }
    query.finish();
    query.clear();
    if (!m_connection.commit()) {
        qCritical().noquote() << "_database TableRequestResponse::erase"
                              << m_connection.lastError().text();
        m_connection.rollback();
        return false;
    }
    return true;
}

SqlQueryWrapper TableRequestResponse::getQuery()
{
    SqlQueryWrapper wrapper = m_workspace.queryWrapper(m_connection);
    wrapper.query.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?")
                              .arg(tableName, WorkspaceDatabase::DBField_UID));
    return wrapper;
}

SqlQueryWrapper TableRequestResponse::getUrlQuery(const QString &url)
{
    SqlQueryWrapper wrapper = m_workspace.queryWrapper(m_connection);
    wrapper.query.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ? ORDER BY \"%3\"")
                              .arg(tableName, Request_Url, TimeStamp_UTC));
    wrapper.query.bindValue(0, url);
    if (!wrapper.query.exec())
        qCritical().noquote() << "TableDocumentsFTS::search::getUrlQuery "
                              << wrapper.query.lastError().text() << wrapper.query.lastQuery();
    return wrapper;
}

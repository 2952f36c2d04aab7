#include "workspace/singlerowtable.h"

#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

SingleRowTable::SingleRowTable(WorkspaceDatabase *workspace, const QString &owner,
                               const QString &table, const QStringList &columns,
                               const QString &emptyColumn, QtMsgType missingIdLevel)
    : m_workspace(workspace)
    , m_owner(owner)
    , m_table(table)
    , m_columns(columns)
    , m_emptyColumn(emptyColumn)
    , m_missingIdLevel(missingIdLevel)
{
}

QStringList SingleRowTable::load()
{
    QStringList values;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        values << QString();
    bool found = false;
    if (m_workspace && readRows(values, found) && !found)
        insertEmptyRow();
    return values;
}

bool SingleRowTable::readRows(QStringList &values, bool &found)
{
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    QString columns;
    for (const QString &column : std::as_const(m_columns))
        columns += QStringLiteral(", \"%1\"").arg(column);
    // Ordered by key so that "the last row" is the newest, whatever the storage order.
    const QString select = QStringLiteral("SELECT \"%2\"%3 FROM \"%1\" ORDER BY \"%2\"")
                               .arg(m_table, WorkspaceDatabase::DBField_ID, columns);
    if (!query.exec(select)) {
        qCritical().noquote() << m_owner + QLatin1Char(' ') + query.lastError().text();
        return false;
    }
    while (query.next()) {
        found = true;
        m_rowId = query.value(0).toInt();
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            values[i] = query.value(int(i) + 1).toString();
    }
    return true;
}

// Under the workspace lock like every other write on the shared connection.
void SingleRowTable::insertEmptyRow()
{
    if (!m_workspace->transaction(m_owner))
        return;
    {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QSqlQuery &query = wrapper.query;
        const QString insert =
            QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\") VALUES (NEXT VALUE FOR %1_seq, '') "
                           "RETURNING ID")
                .arg(m_table, m_emptyColumn);
        if (!query.exec(insert)) {
            qCritical().noquote() << m_owner + QLatin1Char(' ') + query.lastError().text();
        } else if (query.next()) {
            m_rowId = query.value(0).toInt();
        } else if (m_missingIdLevel == QtCriticalMsg) {
            qCritical().noquote() << m_owner + QStringLiteral(" Failed to retrieve new record ID");
        } else {
            qDebug().noquote() << m_owner + QStringLiteral(" Failed to retrieve new record ID");
        }
    }
    if (!m_workspace->transactionCommit())
        m_rowId = 0;
}

void SingleRowTable::write(const QString &column, const QString &value) const
{
    if (m_workspace)
        Util::SqlUpdateField(m_workspace, m_table, column, value, WorkspaceDatabase::DBField_ID,
                             m_rowId);
}

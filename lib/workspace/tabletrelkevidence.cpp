#include "workspace/tabletrelkevidence.h"

#include "firebird/dbutil.h"
#include "foundation/objectbase.h"
#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

const QString TableTrelkEvidence::DBTable_Evidence = QStringLiteral("Evidence");
const QString TableTrelkEvidence::DBField_Path = QStringLiteral("Path");
const QString TableTrelkEvidence::DBField_Target = QStringLiteral("Target");

TableTrelkEvidence::TableTrelkEvidence(QObject *parent)
    : QObject(parent)
    , m_workspace(qobject_cast<WorkspaceDatabase *>(parent))
{
    if (!m_workspace || !m_workspace->db()->isOpen()) {
        m_workspace = nullptr;
        qCritical() << "TableTrelkEvidence requires an open WorkspaceDatabase parent";
        return;
    }
    if (m_workspace->transaction(QStringLiteral("TableTrelkEvidence::TableTrelkEvidence"))) {
        createSchema(*m_workspace->db());
        m_workspace->transactionCommit();
    }
}

void TableTrelkEvidence::createSchema(const QSqlDatabase &connection)
{
    DBUtil::createTable(
        connection, DBTable_Evidence,
        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, \"%3\" VARCHAR(38), "
                       "\"%4\" INTEGER,FOREIGN KEY(\"%4\") REFERENCES \"%5\"(\"%2\") "
                       "ON DELETE CASCADE)")
            .arg(DBTable_Evidence, WorkspaceDatabase::DBField_ID, DBField_Path,
                 WorkspaceDatabase::DBField_ResourceID, WorkspaceDatabase::DBTable_Resource));
    DBUtil::addColumnIfMissing(connection, DBTable_Evidence, DBField_Target,
                               QStringLiteral("ALTER TABLE \"%1\" ADD \"%2\" BLOB SUB_TYPE 1")
                                   .arg(DBTable_Evidence, DBField_Target));
}

QList<QVariant> TableTrelkEvidence::entries() const
{
    return m_entries;
}

void TableTrelkEvidence::setEntries(const QList<QVariant> &value)
{
    Q_UNUSED(value)
}

void TableTrelkEvidence::add(const QString &path, const QString &resourceUid,
                             const QString &target)
{
    addChecked(path, resourceUid, target);
}

bool TableTrelkEvidence::addChecked(const QString &path, const QString &resourceUid,
                                    const QString &target)
{
    if (!m_workspace)
        return false;
    // Before the table's own transaction: the workspace lock does not nest.
    const int resourceId = m_workspace->getResourceId(resourceUid);
    if (resourceId < 0)
        return false;
    if (!m_workspace->transaction(QStringLiteral("TableTrelkEvidence::add")))
        return false;
    const int id = insertRow(path, resourceId, target);
    if (!m_workspace->transactionCommit() || id <= 0)
        return false;
    appendEntry(QString::number(id), path, target);
    emit entriesChanged();
    return true;
}

int TableTrelkEvidence::insertRow(const QString &path, int resourceId, const QString &target)
{
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    const QString insert = QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\") "
                                          "VALUES (NEXT VALUE FOR %1_seq, ?, ?, ?) RETURNING ID")
                               .arg(DBTable_Evidence, DBField_Path,
                                    WorkspaceDatabase::DBField_ResourceID, DBField_Target);
    if (query.prepare(insert)) {
        query.addBindValue(path);
        query.addBindValue(resourceId);
        query.addBindValue(target);
        if (query.exec()) {
            if (query.next())
                return query.value(0).toInt();
            qDebug() << "TableTrelkEvidence::add Failed to retrieve new record ID";
            return -1;
        }
    }
    qCritical().noquote() << "TableTrelkEvidence::add " + query.lastError().text();
    return -1;
}

void TableTrelkEvidence::appendEntry(const QString &id, const QString &path, const QString &target)
{
    auto *entry = new ObjectBase(this);
    entry->setId(id);
    entry->setName(path);
    entry->setValue(target);
    m_entries.append(QVariant::fromValue<QObject *>(entry));
}

void TableTrelkEvidence::erase()
{
    if (!m_workspace || !m_workspace->transaction(QStringLiteral("TableTrelkEvidence::erase")))
        return;
    {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        const QString statement = QStringLiteral("DELETE FROM \"%1\"").arg(DBTable_Evidence);
        if (!wrapper.query.exec(statement))
            qCritical().noquote() << "TableTrelkEvidence::erase "
                                         + wrapper.query.lastError().text() + QLatin1Char(' ')
                                         + statement;
    }
    m_workspace->transactionCommit();
}

void TableTrelkEvidence::load(const QString &resourceUid)
{
    if (!m_workspace)
        return;
    const int resourceId = m_workspace->getResourceId(resourceUid);
    replaceEntries(WorkspaceDatabase::DBField_ResourceID, resourceId);
}

void TableTrelkEvidence::loadAll()
{
    if (m_workspace)
        replaceEntries(QString(), QVariant());
}

void TableTrelkEvidence::loadByTargetId(const QString &target)
{
    if (m_workspace)
        replaceEntries(DBField_Target, target);
}

// In the order the rows were added, whatever the storage order.
void TableTrelkEvidence::replaceEntries(const QString &keyColumn, const QVariant &key)
{
    Util::freeVariantList(m_entries);
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    const QString where = keyColumn.isEmpty() ? QString()
                                              : QStringLiteral(" WHERE \"%1\" = ?").arg(keyColumn);
    const QString select =
        QStringLiteral("SELECT \"%2\", \"%3\", \"%4\" FROM \"%1\"%5 ORDER BY \"%2\"")
            .arg(DBTable_Evidence, WorkspaceDatabase::DBField_ID, DBField_Path, DBField_Target,
                 where);
    bool executed = query.prepare(select);
    if (!keyColumn.isEmpty())
        query.addBindValue(key);
    executed = executed && query.exec();
    if (!executed)
        qCritical().noquote() << "TableTrelkEvidence::load " + query.lastError().text();
    while (executed && query.next())
        appendEntry(query.value(0).toString(), query.value(1).toString(),
                    query.value(2).toString());
    emit entriesChanged();
}

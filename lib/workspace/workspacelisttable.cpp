/*
 * Keeps a database table and an in-memory list of ObjectBase entries in step. The constructor sets
 * up the schema in a transaction and then loads the rows; later changes run their SQL first and
 * touch the list afterwards. Rows and new inserts share one path, newEntry to build the object and
 * place to put it in the list, so both get the same conversion and order. Changes to an existing
 * entry start at indexOfEntry, which turns the caller's QVariant into a list position or refuses
 * it. The Layout supplies the names, column kind and placement that differ between tables.
 */
#include "workspace/workspacelisttable.h"

#include "firebird/dbutil.h"
#include "foundation/objectbase.h"
#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

const QString WorkspaceListTable::DBField_Entry = QStringLiteral("Entry");

WorkspaceListTable::WorkspaceListTable(const Layout &layout, SchemaFunction createSchema,
                                       QObject *parent)
    : QObject(parent)
    , m_layout(layout)
    , m_workspace(qobject_cast<WorkspaceDatabase *>(parent))
{
    // Without a workspace the list stays empty. That keeps remove and the update methods off the
    // null pointer, since indexOfEntry finds nothing and they return early; insert has no such
    // lookup and tests m_workspace itself.
    if (!m_workspace) {
        qCritical().noquote() << m_layout.className + " requires a WorkspaceDatabase parent";
        return;
    }
    if (m_workspace->transaction(m_layout.openTransaction)) {
        createSchema(*m_workspace->db());
        m_workspace->transactionCommit();
    }
    // Runs even when the schema transaction was refused, so rows of a table that already exists
    // still appear.
    load();
}

void WorkspaceListTable::createListTable(const QSqlDatabase &connection, const QString &table,
                                         const QString &firstColumn, const QString &firstType)
{
    // The multi-argument arg() fills all places in one pass, so a % inside a name is not taken for
    // another place. For a table "Notes" with first column "Done" of type INTEGER the text begins
    // CREATE TABLE "Notes" ("ID" INTEGER PRIMARY KEY, "Done" INTEGER.
    DBUtil::createTable(connection, table,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                                       "\"%3\" %4, \"%5\" BLOB SUB_TYPE 1)")
                            .arg(table, WorkspaceDatabase::DBField_ID, firstColumn, firstType,
                                 DBField_Entry));
}

// Ordered by the key so that the list shows the rows in the order they were added,
// whatever order the pages of the file hold them in.
void WorkspaceListTable::load()
{
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    if (!query.exec(QStringLiteral("SELECT \"%2\", \"%3\", \"%4\" FROM \"%1\" ORDER BY \"%2\"")
                        .arg(m_layout.table, WorkspaceDatabase::DBField_ID, m_layout.firstColumn,
                             DBField_Entry))) {
        logFailure(m_layout.loadFailurePrefix, query.lastError().text());
        return;
    }
    // The value positions follow the SELECT list: 0 is the id, 1 the first column, 2 the text. No
    // entriesChanged is emitted, as this runs inside the constructor, before anything can be
    // connected.
    while (query.next())
        place(newEntry(query.value(0), query.value(1), query.value(2).toString()));
}

QList<QVariant> WorkspaceListTable::entries() const
{
    return m_entries;
}

void WorkspaceListTable::setEntries(const QList<QVariant> &value)
{
    Q_UNUSED(value)
}

void WorkspaceListTable::insert(const QVariant &first, const QString &name)
{
    if (!m_workspace || !m_workspace->transaction(operation("add")))
        return;
    // Stays null when the INSERT fails. The commit below still runs then, to close the
    // transaction, and the method ends without touching the list or emitting a signal.
    ObjectBase *entry = nullptr;
    {
        // The inner block destroys the query and its wrapper before transactionCommit is called.
        // Keep the commit outside it.
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QSqlQuery &query = wrapper.query;
        // The column and table names cannot be bound and are written into the text, while the two
        // values are bound, so quotes in the user's text need no escaping. RETURNING hands back
        // the key drawn from the sequence, which saves a second query.
        query.prepare(QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\") VALUES "
                                     "(NEXT VALUE FOR %1_seq, ?, ?) RETURNING ID")
                          .arg(m_layout.table, m_layout.firstColumn, DBField_Entry));
        query.addBindValue(first);
        query.addBindValue(name);
        if (!query.exec()) {
            logFailure(m_layout.addFailurePrefix, query.lastError().text());
        } else if (query.next()) {
            entry = newEntry(query.value(0), first, name);
        } else {
            const QString message = operation("add") + " Failed to retrieve new record ID";
            if (m_layout.missingIdIsCritical)
                qCritical().noquote() << message;
            else
                qDebug().noquote() << message;
            // The row was inserted but its key did not come back. The entry is still built, with
            // an invalid id that makes newEntry skip setId.
            entry = newEntry(QVariant(), first, name);
        }
    }
    // An entry whose row was rolled back would be gone after a restart.
    if (!m_workspace->transactionCommit()) {
        delete entry;
        return;
    }
    if (!entry)
        return;
    place(entry);
    emit entriesChanged();
}

void WorkspaceListTable::remove(const QVariant &entry)
{
    // The lookup comes first, so a foreign or null value never opens a transaction.
    const int index = indexOfEntry(entry, operation("remove"));
    if (index < 0 || !deleteRow(entryAt(index)))
        return;
    // Deletion is deferred because the caller, often QML, may still hold the entry during this
    // call. The pointer has to be fetched before removeAt, which shifts the later entries down by
    // one.
    entryAt(index)->deleteLater();
    m_entries.removeAt(index);
    // Until the timer fires, entries() already returns the shortened list although no signal was
    // sent. With this as context the call is dropped if the table is destroyed first.
    QTimer::singleShot(100, this, &WorkspaceListTable::entriesChanged);
}

// False only when the workspace refused the transaction. A DELETE or commit that
// failed is logged and the entry still leaves the list, as callers expect of remove.
bool WorkspaceListTable::deleteRow(const ObjectBase *entry)
{
    if (!m_workspace->transaction(operation("remove")))
        return false;
    {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QSqlQuery &query = wrapper.query;
        query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = ?")
                          .arg(m_layout.table, WorkspaceDatabase::DBField_ID));
        // newEntry stored the key as text; it is turned back into a number to match the INTEGER
        // column, "7" becoming 7.
        query.addBindValue(entry->id().toInt());
        if (!query.exec())
            logFailure(m_layout.removeFailurePrefix, query.lastError().text());
    }
    m_workspace->transactionCommit();
    return true;
}

void WorkspaceListTable::updateEntryName(const QVariant &entry, const QString &name)
{
    // A null result means the value was refused or the update failed; the name in memory then
    // keeps matching the stored text.
    if (ObjectBase *object = updateEntryField(entry, operation("updateName"), DBField_Entry, name))
        object->setName(name);
}

ObjectBase *WorkspaceListTable::updateEntryField(const QVariant &entry, const QString &operation,
                                                 const QString &column, const QString &value)
{
    const int index = indexOfEntry(entry, operation);
    if (index < 0)
        return nullptr;
    ObjectBase *object = entryAt(index);
    if (!Util::SqlUpdateField(m_workspace, m_layout.table, column, value,
                              WorkspaceDatabase::DBField_ID, object->id().toInt()))
        return nullptr;
    return object;
}

ObjectBase *WorkspaceListTable::newEntry(const QVariant &id, const QVariant &first,
                                         const QString &name)
{
    // Owned by the table from the start, so an entry that never reaches the list is still freed
    // with it, if insert has not deleted it before.
    auto *entry = new ObjectBase(this);
    if (id.isValid())
        entry->setId(id.toString());
    // A time of 1500 becomes 00:00:01.500 UTC on 1 January 1970. In a flag column exactly 1 means
    // checked; 0, null and other numbers leave the entry unchecked.
    if (m_layout.firstKind == FirstColumn::TimeStamp)
        entry->setTimeStampFromDateTime(QDateTime::fromMSecsSinceEpoch(first.toLongLong(),
                                                                       Qt::UTC));
    else
        entry->setChecked(first.toInt() == 1);
    entry->setName(name);
    return entry;
}

void WorkspaceListTable::place(ObjectBase *entry)
{
    const QVariant value = QVariant::fromValue(entry);
    // load delivers ascending keys, so keys 1, 2, 3 show as 1, 2, 3 with Append and as 3, 2, 1
    // with Prepend. A later insert lands at the same end as the highest key, and a reload gives
    // the same order.
    if (m_layout.placement == Placement::Prepend)
        m_entries.prepend(value);
    else
        m_entries.append(value);
}

// By identity: an entry of another table, or a copy with the same id, would
// otherwise reach a row it does not stand for.
int WorkspaceListTable::indexOfEntry(const QVariant &entry, const QString &operation) const
{
    const QObject *object = entry.value<QObject *>();
    // A QVariant that holds no QObject pointer gives null, which ends the loop before its first
    // pass and falls through to the warning.
    for (int i = 0; object && i < m_entries.size(); ++i) {
        if (m_entries.at(i).value<QObject *>() == object)
            return i;
    }
    qWarning().noquote() << operation + ": the value is no entry of the table";
    return -1;
}

ObjectBase *WorkspaceListTable::entryAt(int index) const
{
    return m_entries.at(index).value<ObjectBase *>();
}

void WorkspaceListTable::logFailure(const QString &prefix, const QString &error) const
{
    // QDebug puts a space between streamed items, so an empty prefix would leave a stray blank
    // before the message.
    if (prefix.isEmpty())
        qCritical().noquote() << error;
    else
        qCritical().noquote() << prefix << error;
}

QString WorkspaceListTable::operation(const char *name) const
{
    return m_layout.className + QStringLiteral("::") + QLatin1String(name);
}

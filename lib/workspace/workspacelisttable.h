#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class ObjectBase;
class QSqlDatabase;
class WorkspaceDatabase;

// A workspace table of free-text entries shown as one list: every row is loaded at
// construction into ObjectBase entries owned by the table, and every change is
// written through at once. The list follows the database: an entry comes or goes
// only once its row was committed. Thread: the thread of its workspace (the slots
// are called from QML).
class NORVALIB_EXPORT WorkspaceListTable : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)

public:
    static const QString DBField_Entry; // "Entry", the text of every list table

    // QVariants holding the ObjectBase entries, in the order the list shows them.
    QList<QVariant> entries() const;
    // Accepts the value and changes nothing: the list follows the database.
    void setEntries(const QList<QVariant> &value);

public slots:
    // Deletes the entry's row. Once the row is gone the entry leaves the list, is
    // deleted after the current event and entriesChanged follows 100 ms later. A
    // value that is none of this table's entries is refused with a warning.
    void remove(const QVariant &entry);

signals:
    void entriesChanged();

protected:
    // What the column between "ID" and "Entry" holds.
    enum class FirstColumn { TimeStamp, DoneFlag };
    enum class Placement { Append, Prepend };

    // What sets one list table apart. A prefix is put before the driver's text in
    // the critical line of a failed statement; an empty one leaves the text alone.
    struct Layout
    {
        QString className;
        QString table;
        QString firstColumn;
        FirstColumn firstKind;
        Placement placement;
        QString openTransaction;
        QString loadFailurePrefix;
        QString addFailurePrefix;
        QString removeFailurePrefix;
        bool missingIdIsCritical;
    };
    using SchemaFunction = void (*)(const QSqlDatabase &connection);

    // Runs createSchema inside the named workspace transaction, then loads the rows.
    // A parent that is no WorkspaceDatabase leaves the table empty and inert.
    WorkspaceListTable(const Layout &layout, SchemaFunction createSchema, QObject *parent);

    // The table with its sequence, from "ID" INTEGER PRIMARY KEY, the first column of
    // the given SQL type and "Entry" BLOB SUB_TYPE 1; nothing when it exists.
    static void createListTable(const QSqlDatabase &connection, const QString &table,
                                const QString &firstColumn, const QString &firstType);

    // Inserts a row with the first column's value and the text, then places its entry.
    void insert(const QVariant &first, const QString &name);
    // Stores the text of the entry's row, then renames the entry.
    void updateEntryName(const QVariant &entry, const QString &name);
    // Stores the column of the entry's row; the entry when it was stored, else null.
    ObjectBase *updateEntryField(const QVariant &entry, const QString &operation,
                                 const QString &column, const QString &value);

private:
    void load();
    // The first value is milliseconds since the epoch or the done flag; an invalid id
    // leaves the entry its provisional identifier.
    ObjectBase *newEntry(const QVariant &id, const QVariant &first, const QString &name);
    void place(ObjectBase *entry);
    // The index in the list of the entry the value holds; -1 (and a warning naming
    // the operation) when it holds none of this table's entries.
    int indexOfEntry(const QVariant &entry, const QString &operation) const;
    ObjectBase *entryAt(int index) const;
    bool deleteRow(const ObjectBase *entry);
    void logFailure(const QString &prefix, const QString &error) const;
    QString operation(const char *name) const;

    const Layout m_layout;
    QList<QVariant> m_entries;
    WorkspaceDatabase *m_workspace = nullptr;
};

#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlQuery;
class WorkspaceDatabase;

// The evidence list of a workspace, table "Evidence": rows of a path and a target
// text, each tied to a resource of the workspace (deleted with it). The entries
// shown are the rows of the last load, ObjectBase children of the table
// (id = key, name = path, value = target). Thread: the thread of its workspace.
class NORVALIB_EXPORT TableTrelkEvidence : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)

public:
    static const QString DBTable_Evidence; // "Evidence"
    static const QString DBField_Path;     // "Path", at most 38 characters
    static const QString DBField_Target;   // "Target"

    // parent must be an open WorkspaceDatabase; otherwise the table does nothing.
    explicit TableTrelkEvidence(QObject *parent = nullptr);

    // Creates the table when missing and adds the target column to files made
    // without it; harmless on a file that has both.
    static void createSchema(const QSqlDatabase &connection);

    QList<QVariant> entries() const;
    // Accepts the value and changes nothing: the list follows the database.
    void setEntries(const QList<QVariant> &value);

    void add(const QString &path, const QString &resourceUid, const QString &target);
    // Stores a row (the resource gets its key first when new) and appends its
    // entry; false when nothing was stored, for instance a path over 38 characters.
    bool addChecked(const QString &path, const QString &resourceUid, const QString &target);
    // Deletes every row; the entries shown stay until the next load.
    void erase();

    // Each replaces the entries by the rows found and announces them, also when
    // none was found. A new resource UID gets its key (and finds no rows).
    void load(const QString &resourceUid);
    void loadAll();
    // Rows whose whole target text equals the text.
    void loadByTargetId(const QString &target);

signals:
    void entriesChanged();

private:
    int insertRow(const QString &path, int resourceId, const QString &target);
    void appendEntry(const QString &id, const QString &path, const QString &target);
    // Makes the rows whose key column equals the key (all rows without a key
    // column) the entries.
    void replaceEntries(const QString &keyColumn, const QVariant &key);

    WorkspaceDatabase *m_workspace = nullptr;
    QList<QVariant> m_entries;
};

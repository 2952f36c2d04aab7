#pragma once

#include "norvalib_global.h"

#include "workspace/workspacelisttable.h"

#include <QString>
#include <QVariant>

class QSqlDatabase;

// The workspace's to-do list, table "ToDo": entries with a done flag, in the order
// they were added. Thread: the thread of its workspace.
class NORVALIB_EXPORT TableToDo : public WorkspaceListTable
{
    Q_OBJECT

public:
    static const QString DBTable;        // "ToDo"
    static const QString DBField_IsDone; // "IsDone", 1 = done, anything else = open

    // parent must be the WorkspaceDatabase.
    explicit TableToDo(QObject *parent = nullptr);

    // The table and its sequence on any open Firebird connection; nothing when they
    // exist. Runs in the caller's transaction, if any.
    static void createSchema(const QSqlDatabase &connection);

public slots:
    // A new entry with the flag given, at the end of the list.
    void add(bool checked, const QString &name);
    void updateName(const QVariant &entry, const QString &name);
    void updateChecked(const QVariant &entry, bool checked);
};

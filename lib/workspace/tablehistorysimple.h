#pragma once

#include "norvalib_global.h"

#include "workspace/workspacelisttable.h"

#include <QString>

class QSqlDatabase;

// The workspace's history, table "History": dated entries, newest first. Thread:
// the thread of its workspace.
class NORVALIB_EXPORT TableHistorySimple : public WorkspaceListTable
{
    Q_OBJECT

public:
    static const QString DBTable;           // "History"
    static const QString DBField_TimeStamp; // "TimeStamp", milliseconds since the epoch

    // parent must be the WorkspaceDatabase.
    explicit TableHistorySimple(QObject *parent = nullptr);

    // The table and its sequence on any open Firebird connection; nothing when they
    // exist. Runs in the caller's transaction, if any.
    static void createSchema(const QSqlDatabase &connection);

public slots:
    // A new entry stamped with the current time, at the front of the list.
    void add(const QString &name);
};

#pragma once

#include "norvalib_global.h"

#include "workspace/workspacelisttable.h"

#include <QString>
#include <QVariant>

class QSqlDatabase;

// The workspace's diary, table "Diary": dated free-text entries in the order they
// were written. Thread: the thread of its workspace.
class NORVALIB_EXPORT TableDiary : public WorkspaceListTable
{
    Q_OBJECT

public:
    static const QString DBTable;           // "Diary"
    static const QString DBField_TimeStamp; // "TimeStamp", milliseconds since the epoch

    // parent must be the WorkspaceDatabase.
    explicit TableDiary(QObject *parent = nullptr);

    // The table and its sequence on any open Firebird connection; nothing when they
    // exist. Runs in the caller's transaction, if any.
    static void createSchema(const QSqlDatabase &connection);

public slots:
    // A new entry stamped with the current time, at the end of the list.
    void add(const QString &name);
    void updateName(const QVariant &entry, const QString &name);
};

#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

// Creates the "RequestResponse" table of an acquisition store or of a workspace,
// or adds the columns an older one lacks. Failures are logged by the table
// utilities and leave the table as it is. Stateless; runs on the thread of the
// connection.
class NORVALIB_EXPORT RequestResponseSchema
{
public:
    static const QString TableName;

    static void createOrMigrate(const QSqlDatabase &connection);
    // The workspace form: each row tied to a "Tab" row (which must exist), with
    // the exchange's target and UID.
    static void createOrMigrateWorkspace(const QSqlDatabase &connection);

    // Every object of an acquisition store, each created when missing on its own
    // (sequence, table, columns, primary key, then the body tables), then the
    // validation below. Empty when the store is complete.
    static QStringList completeStore(QSqlDatabase &connection);
    // The workspace form and the body tables, each created when missing; what is
    // still missing. Empty when the workspace's traffic tables are complete.
    static QStringList completeWorkspace(QSqlDatabase &connection);
    // What the system tables lack of an acquisition store: the sequence, the
    // table with every written column and its primary key, an active index for
    // every key constraint, and the body tables. Empty when nothing is missing.
    static QStringList missingObjects(QSqlDatabase &connection);

private:
    static void createAndMigrate(const QSqlDatabase &connection, bool workspace);
    static QStringList missingRowObjects(QSqlDatabase &connection);
    static QStringList brokenKeyIndices(const QSqlDatabase &connection);
};

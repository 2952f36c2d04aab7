#pragma once

#include "norvalib_global.h"

#include <QString>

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

private:
    static void createAndMigrate(const QSqlDatabase &connection, bool workspace);
};

#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QStringList>

class QSqlDatabase;

// Schema helpers for the Firebird tables. They run on a query of the given
// connection outside any transaction of their own; names are the program's own
// constants, compared exactly as Firebird stores them (double-quoted at creation).
namespace DBUtil {

// The name as a delimited identifier: in double quotes, inner quotes doubled, so
// a name read from a file cannot change the statement it is put in.
NORVALIB_EXPORT QString quote(const QString &name);

// Creates the sequence <table>_seq (unquoted, so stored upper-case) when it does
// not exist, then the table when it does not exist. True only when this call
// created the table.
NORVALIB_EXPORT bool createTable(const QSqlDatabase &db, const QString &table,
                                 const QString &createStatement);

// The tables of the list that the file lacks; every one that cannot be looked
// up counts as missing.
NORVALIB_EXPORT QStringList missingTables(const QSqlDatabase &db, const QStringList &tables);

// Runs the ALTER statement when the table has no column of that name.
NORVALIB_EXPORT void addColumnIfMissing(const QSqlDatabase &db, const QString &table,
                                        const QString &column, const QString &alterStatement);

// Adds a primary key on the column when the table has none.
NORVALIB_EXPORT void addPrimaryKeyIfMissing(const QSqlDatabase &db, const QString &table,
                                            const QString &column);

} // namespace DBUtil

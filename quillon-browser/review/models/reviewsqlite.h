#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

// The query helpers every review reader of a timeline database shares.

// Why the query failed: its last error text trimmed, or "unknown SQLite error".
QString sqliteErrorText(const QSqlQuery &query);

// How reading a table's column names ended; sqlError holds the query's error text.
enum class TableColumnsRead { Read, StatementFailed, FinishFailed };
// The column names of a fixed table in table order (emptied first); none for a missing table.
TableColumnsRead readTableColumnNames(const QSqlDatabase &database, const QString &table,
                                      QStringList *names, QString *sqlError);
TableColumnsRead readTableColumns(const QSqlDatabase &database, const QString &table,
                                  QSet<QString> *columns, QString *sqlError);

// The column names of a fixed table (emptied first); false with the message in error when
// they cannot be read or the table has none.
bool tableColumns(const QSqlDatabase &database, const QString &table, QSet<QString> *columns,
                  QString *error);

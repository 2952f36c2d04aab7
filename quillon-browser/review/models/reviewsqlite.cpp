#include "review/models/reviewsqlite.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QString sqliteErrorText(const QSqlQuery &query)
{
    const QString text = query.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown SQLite error") : text;
}

TableColumnsRead readTableColumnNames(const QSqlDatabase &database, const QString &table,
                                      QStringList *names, QString *sqlError)
{
    names->clear();
    QSqlQuery query(database);
    // Only the readers' fixed table names reach the statement.
    if (!query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        *sqlError = sqliteErrorText(query);
        return TableColumnsRead::StatementFailed;
    }
    // Column 1 of a table_info row is the name; column 0 is the position.
    while (query.next())
        names->append(query.value(1).toString());
    // next() returns false at the end and on an error alike, so only lastError tells a full list
    // from a cut one.
    if (query.lastError().isValid()) {
        *sqlError = sqliteErrorText(query);
        return TableColumnsRead::FinishFailed;
    }
    return TableColumnsRead::Read;
}

TableColumnsRead readTableColumns(const QSqlDatabase &database, const QString &table,
                                  QSet<QString> *columns, QString *sqlError)
{
    QStringList names;
    // After a failure the set still receives the names read so far, so callers must go by the
    // status.
    const TableColumnsRead read = readTableColumnNames(database, table, &names, sqlError);
    *columns = QSet<QString>(names.cbegin(), names.cend());
    return read;
}

bool tableColumns(const QSqlDatabase &database, const QString &table, QSet<QString> *columns,
                  QString *error)
{
    QString sqlError;
    switch (readTableColumns(database, table, columns, &sqlError)) {
    case TableColumnsRead::StatementFailed:
        *error = QStringLiteral("Cannot inspect table '%1': %2").arg(table, sqlError);
        return false;
    case TableColumnsRead::FinishFailed:
        *error = QStringLiteral("Cannot finish inspecting table '%1': %2").arg(table, sqlError);
        return false;
    case TableColumnsRead::Read:
        break;
    }
    // SQLite answers table_info for an unknown table with no rows and no error, so an empty set is
    // how a missing table shows.
    if (columns->isEmpty()) {
        *error = QStringLiteral("Required table '%1' is missing or has no columns").arg(table);
        return false;
    }
    return true;
}

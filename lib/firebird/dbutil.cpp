/*
 * Looks objects up in Firebird's system tables before changing the schema, so that repeated runs
 * do only what is still to be done. Apart from the column check, lookups go through
 * catalogueHas(), which keeps "absent" apart from "could not be read"; the functions that create
 * or alter change nothing after a failed read. Statement failures go to the log, and only
 * createTable() returns whether it made something.
 */
#include "firebird/dbutil.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace DBUtil {

namespace {

// Answers through exists; false when the catalogue could not be read.
bool catalogueHas(const QSqlDatabase &db, const QString &sql, const QStringList &values,
                  const QString &what, bool *exists)
{
    // The query is local, so its read of the catalogue is closed before the caller creates or
    // alters anything. exists is written only on success.
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QString &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << what << "createTable query failed; code="
                   << query.lastError().nativeErrorCode();
        qDebug() << query.lastError().text();
        return false;
    }
    *exists = query.next();
    return true;
}

} // namespace

QString quote(const QString &name)
{
    QString inner = name;
    // The name a"b becomes "a""b".
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Each object is checked on its own: a run killed between the two statements
// leaves the sequence without its table, and the table must still be made.
bool createTable(const QSqlDatabase &db, const QString &table, const QString &createStatement)
{
    bool sequenceExists = false;
    bool tableExists = false;
    // For a table Media the sequence is created as Media_seq, stored as MEDIA_SEQ and so looked up
    // in upper case, while the table name is compared as given.
    if (!catalogueHas(db,
                      QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                      {table.toUpper() + QStringLiteral("_SEQ")}, table, &sequenceExists)
        || !catalogueHas(db,
                         QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                         {table}, table, &tableExists))
        return false;
    QSqlQuery query(db);
    if (!sequenceExists && !query.exec(QStringLiteral("CREATE SEQUENCE %1_seq;").arg(table))) {
        qWarning() << "Create table failed; code=" << query.lastError().nativeErrorCode();
        qDebug() << query.lastError().text();
        return false;
    }
    // False also stands for an existing table, so a caller cannot tell that from a failure by the
    // result.
    if (tableExists)
        return false;
    if (!query.exec(createStatement)) {
        qCritical() << table << query.lastError().text() << query.lastQuery();
        return false;
    }
    query.finish();
    query.clear();
    return true;
}

QStringList missingTables(const QSqlDatabase &db, const QStringList &tables)
{
    QStringList missing;
    // The result keeps the order of the list, and a missing name listed twice appears twice.
    for (const QString &table : tables) {
        bool exists = false;
        if (!catalogueHas(
                db, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"),
                {table}, table, &exists)
            || !exists)
            missing << table;
    }
    return missing;
}

void addColumnIfMissing(const QSqlDatabase &db, const QString &table, const QString &column,
                        const QString &alterStatement)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS"
                                 " WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?"));
    query.addBindValue(table);
    query.addBindValue(column);
    if (!query.exec()) {
        qWarning() << table << column << "Alter query failed; code="
                   << query.lastError().nativeErrorCode();
        qDebug() << query.lastError().text();
        return;
    }
    if (query.next())
        return;
    // The catalogue read is finished first because the same query object now runs the ALTER
    // statement.
    query.finish();
    if (!query.exec(alterStatement))
        qCritical() << "DBUtil" << alterStatement << query.lastError().text()
                    << query.lastQuery();
    query.finish();
    query.clear();
}

void addPrimaryKeyIfMissing(const QSqlDatabase &db, const QString &table, const QString &column)
{
    bool exists = false;
    // A key on any column counts, and a failed lookup leaves the table as it is.
    if (!catalogueHas(db,
                      QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE "
                                     "RDB$RELATION_NAME = ? AND RDB$CONSTRAINT_TYPE = ?"),
                      {table, QStringLiteral("PRIMARY KEY")}, table, &exists)
        || exists)
        return;
    QSqlQuery query(db);
    const QString alter =
        QStringLiteral("ALTER TABLE \"%1\" ADD PRIMARY KEY (\"%2\")").arg(table, column);
    // Firebird refuses the key when the column allows null or holds duplicates; that is only
    // logged, and the caller gets no result.
    if (!query.exec(alter))
        qCritical() << "DBUtil" << query.lastQuery() << query.lastError().text();
}

} // namespace DBUtil

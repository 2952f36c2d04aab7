#include "firebird/dbutil.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace DBUtil {

bool createTable(const QSqlDatabase &db, const QString &table, const QString &createStatement)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"));
    query.addBindValue(table);
    if (!query.exec()) {
        qWarning() << table << "createTable query failed; code="
                   << query.lastError().nativeErrorCode();
        qDebug() << query.lastError().text();
        return false;
    }
    if (query.next())
        return false;
    query.finish();
    if (!query.exec(QStringLiteral("CREATE SEQUENCE %1_seq;").arg(table))) {
        qWarning() << "Create table failed; code=" << query.lastError().nativeErrorCode();
        qDebug() << query.lastError().text();
        return false;
    }
    if (!query.exec(createStatement)) {
        qCritical() << table << query.lastError().text() << query.lastQuery();
        return false;
    }
    query.finish();
    query.clear();
    return true;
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
    query.finish();
    if (!query.exec(alterStatement))
        qCritical() << "DBUtil" << alterStatement << query.lastError().text()
                    << query.lastQuery();
    query.finish();
    query.clear();
}

} // namespace DBUtil

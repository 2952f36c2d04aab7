#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The queued full-text documents of a uid, as (type, content), in the order queued.
inline QList<QPair<int, QString>> fullTextRows(const QSqlDatabase &db, const QString &uid)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT \"Type\", \"Content\" FROM \"FTI\" WHERE \"UID\" = ? "
                                 "ORDER BY \"ID\""));
    query.addBindValue(uid);
    QList<QPair<int, QString>> result;
    if (query.exec())
        while (query.next())
            result.append({query.value(0).toInt(), query.value(1).toString()});
    return result;
}

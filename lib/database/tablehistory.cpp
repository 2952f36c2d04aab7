#include "database/tablehistory.h"

#include "database/norvaqsqldatabase.h"
#include "foundation/sqlcolumns.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

TableHistory::TableHistory()
    : TableName(QStringLiteral("History"))
    , User_Request_Url(QStringLiteral("User_Request_Url"))
    , URL_ErrorCode(QStringLiteral("URL_ErrorCode"))
    , URL_ErrorCode_Descrption(QStringLiteral("URL_ErrorCode_Descrption"))
    , Domain_ID(QStringLiteral("Domain_ID"))
{
}

bool TableHistory::Create(const QSqlDatabase &db, const QString &domainTable) const
{
    QSqlQuery query(db);
    const QString statement =
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                       "\"%3\" text, \"%4\" INTEGER, \"%5\" INTEGER, \"%6\" text, "
                       "FOREIGN KEY(\"%4\") REFERENCES \"%7\"(\"%2\"))")
            .arg(TableName, SqlColumns::Id, User_Request_Url, Domain_ID,
                 URL_ErrorCode, URL_ErrorCode_Descrption, domainTable);
    if (query.exec(statement))
        return true;
    qCritical() << "TableHistory::Create" << query.lastError().text();
    return false;
}

void TableHistory::Add(const QString &url, const int &domainId, NorvaQSqlDatabase *db) const
{
    if (!db) {
        qCritical() << "TableHistory::Add database is null";
        return;
    }
    const auto operation = [&](QSqlDatabase &connection, QString *error) {
        QSqlQuery query(connection);
        const QString statement =
            QStringLiteral("INSERT INTO `%1` (`%2`, `%3`, `%4`) VALUES (NULL, ?, ?)")
                .arg(TableName, SqlColumns::Id, Domain_ID, User_Request_Url);
        if (!query.prepare(statement)) {
            *error = query.lastError().text();
            return false;
        }
        query.addBindValue(domainId);
        query.addBindValue(url);
        if (query.exec())
            return true;
        *error = query.lastError().text();
        return false;
    };
    QString error;
    if (!db->runTransaction(QStringLiteral("TableHistory::Add"), operation, &error))
        qCritical() << "TableHistory::Add" << error;
}

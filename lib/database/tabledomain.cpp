/*
 * Gives each domain a row id, reusing the row when the domain is already stored. Add opens a
 * transaction and runs findOrInsert in it, which looks the domain up and calls insert only when
 * nothing was found. The table must have been made by Create before.
 */
#include "database/tabledomain.h"

#include "database/norvaqsqldatabase.h"
#include "foundation/sqlcolumns.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The largest value of a 32-bit int, the type in which Add returns row ids.
constexpr qint64 maxRowId = 2147483647;

} // namespace

TableDomain::TableDomain()
    : TableName(QStringLiteral("Domain"))
    , URL(QStringLiteral("URL"))
    , Whois_Record_Raw(QStringLiteral("Whois_Record_Raw"))
    , Whois_Record_Query_TimeStamp_UTC(QStringLiteral("Whois_Record_Query_TimeStamp_UTC"))
{
}

bool TableDomain::Create(const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    // The URL column has no UNIQUE constraint, so the table itself would accept the same domain
    // twice. Distinct rows depend on the lookup that findOrInsert does first.
    const QString statement =
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, `%3` text, "
                       "`%4` text, `%5` text)")
            .arg(TableName, SqlColumns::Id, URL, Whois_Record_Raw,
                 Whois_Record_Query_TimeStamp_UTC);
    if (query.exec(statement))
        return true;
    qCritical() << "TableDomain::Create" << query.lastError().text();
    return false;
}

int TableDomain::Add(const QString &domain, NorvaQSqlDatabase *db) const
{
    if (!db) {
        qCritical() << "TableDomain::Add database is null";
        return -1;
    }
    int id = -1;
    // Lookup and insert share one transaction, so they succeed or fail together. The lambda writes
    // the row id to the local variable above.
    const auto operation = [&](QSqlDatabase &connection, QString *error) {
        return findOrInsert(connection, domain, &id, error);
    };
    QString error;
    if (db->runTransaction(QStringLiteral("TableDomain::Add"), operation, &error))
        return id;
    qCritical() << "TableDomain::Add" << error;
    // Returns -1 and not the variable, which may already hold the id of a row that the failed
    // transaction did not keep.
    return -1;
}

bool TableDomain::findOrInsert(QSqlDatabase &db, const QString &domain, int *id,
                               QString *error) const
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT `%1` FROM `%2` WHERE `%3` = ?")
                           .arg(SqlColumns::Id, TableName, URL))) {
        *error = query.lastError().text();
        return false;
    }
    // The text is compared as given, without trimming or changing case, so two spellings of a
    // domain get two rows.
    query.addBindValue(domain);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    if (query.next()) {
        *id = query.value(0).toInt();
        return *id > 0;
    }
    return insert(db, domain, id, error);
}

bool TableDomain::insert(QSqlDatabase &db, const QString &domain, int *id, QString *error) const
{
    // SQLite assigns the id because NULL is passed for it. The WHOIS columns are not named and
    // therefore stay NULL.
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("INSERT INTO `%1` (`%2`, `%3`) VALUES (NULL, ?)")
                           .arg(TableName, SqlColumns::Id, URL))) {
        *error = query.lastError().text();
        return false;
    }
    query.addBindValue(domain);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    bool converted = false;
    const qint64 inserted = query.lastInsertId().toLongLong(&converted);
    // The range is checked before the cast to int. The caller's id is written only when the new
    // row id has passed.
    if (!converted || inserted < 1 || inserted > maxRowId) {
        *error = QStringLiteral("domain insert returned an invalid ID");
        return false;
    }
    *id = static_cast<int>(inserted);
    return true;
}

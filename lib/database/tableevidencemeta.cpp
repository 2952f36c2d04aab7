#include "tableevidencemeta.h"

#include "database/norvaqsqldatabase.h"
#include "foundation/sqlquerywrapper.h"

#include <QDebug>
#include <QSqlError>

bool TableEvidenceMeta::Create(QSqlDatabase &db) const
{
    SqlQueryWrapper wrapper(db);
    const QString statement =
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` text PRIMARY KEY, `%3` text)")
            .arg(EvidenceMeta, Evidence_ID, Comment);
    if (!wrapper.query.exec(statement)) {
        qCritical().noquote() << "TableEvidenceMeta::Create" << wrapper.query.lastError().text();
        return false;
    }
    return true;
}

void TableEvidenceMeta::Add(const QString &evidenceId, const QString &comment,
                            NorvaQSqlDatabase *db) const
{
    if (!db) {
        qCritical() << "TableEvidenceMeta::Add database is null";
        return;
    }
    const QString statement =
        QStringLiteral("INSERT OR REPLACE INTO `%1` (`%2`, `%3`) VALUES (?, ?)")
            .arg(EvidenceMeta, Evidence_ID, Comment);
    QString error;
    const bool written = db->runTransaction(
        QStringLiteral("TableEvidenceMeta::Add"),
        [&](QSqlDatabase &handle, QString *operationError) {
            SqlQueryWrapper wrapper(handle);
            QSqlQuery &query = wrapper.query;
            if (query.prepare(statement)) {
                query.addBindValue(evidenceId);
                query.addBindValue(comment);
                if (query.exec())
                    return true;
            }
            *operationError = query.lastError().text();
            return false;
        },
        &error);
    if (!written)
        qCritical().noquote() << "TableEvidenceMeta::Add" << error;
}

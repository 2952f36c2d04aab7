#include "controller/persistcasestate.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {

void report(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The one changed row is committed; anything else is rolled back.
// writeDate false keeps the closure date; true writes it, NULL for none.
bool updateRow(QSqlDatabase &db, const QString &caseId, const QString &status, bool writeDate,
               std::optional<qint64> closureDateMs, QString *error)
{
    QSqlQuery query(db);
    const bool prepared =
        query.prepare(writeDate ? QStringLiteral("UPDATE Cases SET Status = ?, ClosureDate = ? "
                                                 "WHERE Case_ID = ?")
                                : QStringLiteral("UPDATE Cases SET Status = ? WHERE Case_ID = ?"));
    query.addBindValue(status);
    if (writeDate)
        query.addBindValue(closureDateMs ? QVariant(*closureDateMs) : QVariant());
    query.addBindValue(caseId);
    if (prepared && query.exec() && query.numRowsAffected() == 1) {
        query.finish();
        const bool committed = db.commit();
        if (!committed) {
            report(error, db.lastError().text());
            db.rollback();
        }
        return committed;
    }
    report(error, query.lastError().isValid() ? query.lastError().text()
                                              : QStringLiteral("Expected exactly one case row"));
    query.finish();
    db.rollback();
    return false;
}

bool writeCaseState(const QString &databasePath, const QString &caseId, const QString &status,
                    bool writeDate, std::optional<qint64> closureDateMs, QString *error)
{
    // Opening a missing file would create an empty database.
    if (!QFileInfo(databasePath).isFile()) {
        report(error, QStringLiteral("Case database does not exist"));
        return false;
    }
    const QString connection = QStringLiteral("case-state-")
                               + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool result = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        // Another connection writing the same case waits its turn.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open() && db.transaction())
            result = updateRow(db, caseId, status, writeDate, closureDateMs, error);
        else
            report(error, db.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

} // namespace

bool persistCaseState(const QString &databasePath, const QString &caseId, const QString &status,
                      std::optional<qint64> closureDateMs, QString *error)
{
    return writeCaseState(databasePath, caseId, status, closureDateMs.has_value(), closureDateMs,
                          error);
}

bool restoreCaseState(const QString &databasePath, const QString &caseId, const QString &status,
                      std::optional<qint64> closureDateMs, QString *error)
{
    return writeCaseState(databasePath, caseId, status, true, closureDateMs, error);
}

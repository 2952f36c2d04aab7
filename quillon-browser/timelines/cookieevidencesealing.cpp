#include "timelines/cookieevidencewriter.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

struct PragmaRows
{
    bool ran = false;
    QString error;
    QStringList rows;
};

// The first column of every row the pragma answers, as text.
PragmaRows runPragma(const QSqlDatabase &database, const QString &pragma)
{
    PragmaRows result;
    QSqlQuery query(database);
    result.ran = query.exec(pragma);
    if (!result.ran) {
        result.error = query.lastError().text();
        return result;
    }
    while (query.next())
        result.rows << query.value(0).toString();
    return result;
}

} // namespace

bool CookieEvidenceWriter::checkRunCompleteness()
{
    QSqlQuery query(m_database);
    const bool prepared = query.prepare(
        QStringLiteral("SELECT COUNT(*), MAX(sequence) FROM timeline_records WHERE run_id = ?"));
    // A null QString would be bound as SQL NULL, and a comparison with NULL matches no row.
    if (prepared)
        query.addBindValue(m_runId.isEmpty() ? QStringLiteral("") : m_runId); // never NULL
    if (!prepared || !query.exec() || !query.next())
        return recordFailure(QStringLiteral("Cannot validate current cookie SQLite run '%1': %2")
                                 .arg(m_path, query.lastError().text()));
    // NULL, the maximum of no row, reads as 0.
    const quint64 storedCount = query.value(0).toULongLong();
    const quint64 storedMaximum = query.value(1).toULongLong();
    // Both numbers are needed. With 5 records expected through sequence 5, losing the third leaves
    // 4 through 5, which the maximum alone would miss, while 5 through 6 would pass by the count
    // alone. A run without records passes when both counters are 0.
    if (storedCount == m_writeAttempts && storedMaximum == m_lastAttemptedSequence)
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite run completeness check failed for '%1': "
                                        "expected %2 records through sequence %3, stored %4 "
                                        "through sequence %5")
                             .arg(m_path, QString::number(m_writeAttempts),
                                  QString::number(m_lastAttemptedSequence),
                                  QString::number(storedCount), QString::number(storedMaximum)));
}

bool CookieEvidenceWriter::runQuickCheck()
{
    const PragmaRows check = runPragma(m_database, QStringLiteral("PRAGMA quick_check"));
    if (!check.ran)
        return recordFailure(QStringLiteral("Cannot validate cookie SQLite evidence '%1': %2")
                                 .arg(m_path, check.error));
    // Success is exactly one row reading ok; an empty answer fails as well as a list of problems.
    if (check.rows == QStringList{QStringLiteral("ok")})
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite quick_check failed for '%1': %2")
                             .arg(m_path, check.rows.join(QStringLiteral("; "))));
}

bool CookieEvidenceWriter::runIntegrityCheck()
{
    const PragmaRows check = runPragma(m_database, QStringLiteral("PRAGMA integrity_check"));
    if (!check.ran)
        return recordFailure(
            QStringLiteral("Cannot integrity-check cookie SQLite evidence '%1': %2")
                .arg(m_path, check.error));
    if (check.rows == QStringList{QStringLiteral("ok")})
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite integrity_check failed for '%1': %2")
                             .arg(m_path, check.rows.join(QStringLiteral("; "))));
}

bool CookieEvidenceWriter::runForeignKeyCheck()
{
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA foreign_key_check")))
        return recordFailure(
            QStringLiteral("Cannot foreign-key-check cookie SQLite evidence '%1': %2")
                .arg(m_path, query.lastError().text()));
    if (!query.next())
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite foreign_key_check failed for '%1': "
                                        "table=%2 rowid=%3 parent=%4 constraint=%5")
                             .arg(m_path, query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString(), query.value(3).toString()));
}

bool CookieEvidenceWriter::checkSidecarFiles()
{
    QStringList present;
    // SQLite can keep changes beside the database under these suffixes, as in cookies.db-wal, and
    // a hash of the main file would not cover them. In WAL mode such files normally exist while a
    // connection is open, so the check belongs after the close.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QFileInfo sidecar(m_path + QLatin1String(suffix));
        if (sidecar.exists())
            present << sidecar.fileName();
    }
    if (present.isEmpty())
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite finalization left unhashed sidecar files "
                                        "beside '%1': %2")
                             .arg(m_path, present.join(QStringLiteral(", "))));
}

#include "traffic/timelines/cookieevidencewriter.h"

#include <QStringList>
#include <QVariant>

bool CookieEvidenceWriter::checkRunCompleteness()
{
    const SqliteEvidenceDatabase::RunCount run = m_sqlite.runCount(m_runId);
    if (!run.ran)
        return recordFailure(QStringLiteral("Cannot validate current cookie SQLite run '%1': %2")
                                 .arg(m_path, run.error));
    // NULL, the maximum of no row, reads as 0.
    const quint64 storedCount = run.count.toULongLong();
    const quint64 storedMaximum = run.maximum.toULongLong();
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
    const SqliteEvidenceDatabase::Rows check =
        m_sqlite.firstColumn(QStringLiteral("PRAGMA quick_check"));
    if (!check.ran)
        return recordFailure(QStringLiteral("Cannot validate cookie SQLite evidence '%1': %2")
                                 .arg(m_path, check.error));
    if (check.rows == QStringList{QStringLiteral("ok")})
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite quick_check failed for '%1': %2")
                             .arg(m_path, check.rows.join(QStringLiteral("; "))));
}

bool CookieEvidenceWriter::runIntegrityCheck()
{
    const SqliteEvidenceDatabase::Rows check =
        m_sqlite.firstColumn(QStringLiteral("PRAGMA integrity_check"));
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
    const SqliteEvidenceDatabase::ForeignKeyViolation check = m_sqlite.foreignKeyCheck();
    if (!check.ran)
        return recordFailure(
            QStringLiteral("Cannot foreign-key-check cookie SQLite evidence '%1': %2")
                .arg(m_path, check.error));
    if (check.firstViolation.isEmpty())
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite foreign_key_check failed for '%1': "
                                        "table=%2 rowid=%3 parent=%4 constraint=%5")
                             .arg(m_path, check.firstViolation.value(0),
                                  check.firstViolation.value(1), check.firstViolation.value(2),
                                  check.firstViolation.value(3)));
}

bool CookieEvidenceWriter::checkSidecarFiles()
{
    const QStringList present = SqliteEvidenceDatabase::sidecarNames(m_path);
    if (present.isEmpty())
        return true;
    return recordFailure(QStringLiteral("Cookie SQLite finalization left unhashed sidecar files "
                                        "beside '%1': %2")
                             .arg(m_path, present.join(QStringLiteral(", "))));
}

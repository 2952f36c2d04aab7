#include "traffic/timelines/sqliteevidencesealing.h"
#include "traffic/timelines/sqliteevidencedatabase.h"
#include "traffic/timelines/sqliteevidenceoutcome.h"

#include <QVariant>

namespace {

// As QString::arg with several values, except that a pattern may leave values out: %1 to %9
// stand for the value at that place, and no value is searched for markers again.
QString filled(const QString &pattern, const QStringList &values)
{
    QString text;
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        const int index = at + 1 < pattern.size() ? pattern.at(at + 1).digitValue() : -1;
        if (pattern.at(at) == QLatin1Char('%') && index >= 1 && index <= values.size()) {
            text += values.at(index - 1);
            ++at;
        } else {
            text += pattern.at(at);
        }
    }
    return text;
}

} // namespace

SqliteEvidenceSealing::SqliteEvidenceSealing(const QString &path, const Wording &wording,
                                             SqliteEvidenceOutcome &outcome)
    : m_path(path)
    , m_wording(wording)
    , m_outcome(outcome)
{
}

void SqliteEvidenceSealing::checkContents(SqliteEvidenceDatabase &database,
                                          const Written &written) const
{
    checkRun(database, written);
    checkPragma(database, QStringLiteral("PRAGMA quick_check"), m_wording.quickCheckUnreadable,
                m_wording.quickCheckFailed);
    checkPragma(database, QStringLiteral("PRAGMA integrity_check"),
                m_wording.integrityCheckUnreadable, m_wording.integrityCheckFailed);
    checkForeignKeys(database);
}

bool SqliteEvidenceSealing::returnToDeleteJournal(SqliteEvidenceDatabase &database) const
{
    QString error;
    return database.restoreDeleteJournal(&error) || fail(m_wording.journalNotReturned, {error});
}

bool SqliteEvidenceSealing::checkSidecars() const
{
    const QStringList present = SqliteEvidenceDatabase::sidecarNames(m_path);
    return present.isEmpty()
           || fail(m_wording.sidecarsLeft, {present.join(QStringLiteral(", "))});
}

bool SqliteEvidenceSealing::checkRun(SqliteEvidenceDatabase &database,
                                     const Written &written) const
{
    const SqliteEvidenceDatabase::RunCount run = database.runCount(written.runId);
    if (!run.ran)
        return fail(m_wording.runUnreadable, {run.error});
    // NULL, the maximum of no row, reads as 0.
    const quint64 storedCount = run.count.toULongLong();
    const quint64 storedMaximum = run.maximum.toULongLong();
    if (storedCount == written.count && storedMaximum == written.lastSequence)
        return true;
    return fail(m_wording.runMismatch,
                {QString::number(written.count), QString::number(written.lastSequence),
                 QString::number(storedCount), QString::number(storedMaximum)});
}

bool SqliteEvidenceSealing::checkPragma(SqliteEvidenceDatabase &database,
                                        const QString &statement, const QString &unreadable,
                                        const QString &failed) const
{
    const SqliteEvidenceDatabase::Rows check = database.firstColumn(statement);
    if (!check.ran)
        return fail(unreadable, {check.error});
    return check.rows == QStringList{QStringLiteral("ok")}
           || fail(failed, {check.rows.join(QStringLiteral("; "))});
}

bool SqliteEvidenceSealing::checkForeignKeys(SqliteEvidenceDatabase &database) const
{
    const SqliteEvidenceDatabase::ForeignKeyViolation check = database.foreignKeyCheck();
    if (!check.ran)
        return fail(m_wording.foreignKeyUnreadable, {check.error});
    return check.firstViolation.isEmpty()
           || fail(m_wording.foreignKeyFailed, check.firstViolation);
}

bool SqliteEvidenceSealing::fail(const QString &pattern, const QStringList &values) const
{
    return m_outcome.fail(filled(pattern, QStringList{m_path} + values));
}

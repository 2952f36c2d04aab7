/*
 * Removes the index rows of a failed transfer after checking that each of them may go. discard()
 * first lets allBaseline() read and count the rows of the evidence id, then deletes by that id
 * alone and compares the two counts. A single row that does not qualify stops the whole discard
 * before anything is deleted.
 */
#include "database/failedtransferindex.h"

#include "database/tableevidence.h"

#include <QMetaEnum>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// Gives the enumerator's name, the form in which the type columns are compared; a value without an
// enumerator gives an empty string.
QString typeKey(const Enums::EvidenceType type)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<Enums::EvidenceType>().valueToKey(static_cast<int>(type)));
}

// Prepares the statement, binds the one value and executes it.
bool execBound(QSqlQuery &query, const QString &statement, const QString &value,
               QString *error)
{
    // Whichever of prepare and exec fails leaves its reason in the query, so one read of
    // lastError() serves both.
    if (query.prepare(statement)) {
        query.addBindValue(value);
        if (query.exec())
            return true;
    }
    *error = query.lastError().text();
    return false;
}

} // namespace

FailedTransferIndex::FailedTransferIndex(const TableEvidence &table,
                                         const QString &acquisitionId)
    : m_table(table)
    , m_acquisitionId(acquisitionId)
{
}

bool FailedTransferIndex::discard(QSqlDatabase &db, const QString &evidenceId,
                                  const Enums::EvidenceType type, QString *error) const
{
    int rows = 0;
    if (!allBaseline(db, evidenceId, type, &rows, error))
        return false;
    QSqlQuery query(db);
    // Placeholders can stand for values only, so table and column names are put into the text and
    // the id is bound.
    const QString statement =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(m_table.TableName, m_table.Evidence_ID);
    QString failure;
    // The delete must hit exactly the rows that were checked: with 2 rows counted, 2 must be
    // affected. On false the caller's transaction has to be rolled back, as the delete may already
    // have run.
    if (execBound(query, statement, evidenceId, &failure) && query.numRowsAffected() == rows)
        return true;
    *error = QStringLiteral("failed transfer index cleanup failed: %1").arg(failure);
    return false;
}

// A baseline row has the transfer's type as parent type and a type that is
// neither the transfer's own nor that of a finished package.
bool FailedTransferIndex::allBaseline(QSqlDatabase &db, const QString &evidenceId,
                                      const Enums::EvidenceType type, int *rows,
                                      QString *error) const
{
    const QString transfer = typeKey(type);
    // For a Video transfer, a row of parent type Video still fails the check when its own type is
    // Video, Archive or FileDownloadAsPartOfEvidence.
    const QStringList finished = {
        transfer, typeKey(Enums::EvidenceType::Archive),
        typeKey(Enums::EvidenceType::FileDownloadAsPartOfEvidence)};
    QSqlQuery query(db);
    if (!execBound(query,
                   QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ?")
                       .arg(m_table.Parent_Type, m_table.Type, m_table.Acquisition_ID,
                            m_table.TableName, m_table.Evidence_ID),
                   evidenceId, error))
        return false;
    // Counts the qualifying rows; without rows the count stays 0 and the check passes.
    for (*rows = 0; query.next(); ++*rows) {
        if (query.value(0).toString() == transfer
            && !finished.contains(query.value(1).toString())
            && query.value(2).toString() == m_acquisitionId)
            continue;
        *error = type == Enums::EvidenceType::Video
                     ? QStringLiteral("refusing to discard completed or non-video evidence")
                     : QStringLiteral(
                         "refusing to discard persisted or unrelated download evidence");
        return false;
    }
    return true;
}

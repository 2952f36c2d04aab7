/*
 * Deletes the index rows of an evidence's page source files, recognised by how their file names
 * begin. discard() first asks UnsealedEvidenceIndex whether the evidence is sealed and deletes
 * only when that check succeeds and says no.
 */
#include "database/pagesourceindex.h"

#include "database/tableevidence.h"
#include "database/unsealedevidenceindex.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

PageSourceIndex::PageSourceIndex(const TableEvidence &table, const QString &acquisitionId)
    : m_table(table)
    , m_acquisitionId(acquisitionId)
{
}

bool PageSourceIndex::discard(QSqlDatabase &db, const QString &evidenceId,
                              QString *error) const
{
    bool isSealed = false;
    if (!UnsealedEvidenceIndex(m_table, m_acquisitionId).sealed(db, evidenceId, &isSealed, error))
        return false;
    if (isSealed) {
        *error = QStringLiteral("refusing to discard the page sources of a sealed evidence");
        return false;
    }
    const QString stem = fileNameStem(evidenceId);
    QSqlQuery query(db);
    // Compared by its start rather than with LIKE, whose wildcards an id
    // could hold.
    const QString statement =
        QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ? AND substr(%4, 1, ?) = ?")
            .arg(m_table.TableName, m_table.Evidence_ID, m_table.Acquisition_ID,
                 m_table.FileName);
    // The values are bound by position, so their order must follow the placeholders: id,
    // acquisition, stem length, stem.
    if (query.prepare(statement)) {
        query.addBindValue(evidenceId);
        query.addBindValue(m_acquisitionId);
        // For the id "E1" the stem is "E1-PageSource", 13 characters, so "E1-PageSource2.html"
        // matches and "E1-Page.html" does not.
        query.addBindValue(int(stem.size()));
        query.addBindValue(stem);
        // The number of deleted rows is not checked, so finding none also counts as success.
        if (query.exec())
            return true;
    }
    *error = QStringLiteral("page source index cleanup failed: %1").arg(query.lastError().text());
    return false;
}

QString PageSourceIndex::fileNameStem(const QString &evidenceId)
{
    return evidenceId + QStringLiteral("-PageSource");
}

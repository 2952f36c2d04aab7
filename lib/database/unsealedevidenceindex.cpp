#include "database/unsealedevidenceindex.h"

#include "database/tableevidence.h"
#include "foundation/enums.h"

#include <QMetaEnum>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

UnsealedEvidenceIndex::UnsealedEvidenceIndex(const TableEvidence &table,
                                             const QString &acquisitionId)
    : m_table(table)
    , m_acquisitionId(acquisitionId)
{
}

bool UnsealedEvidenceIndex::discard(QSqlDatabase &db, const QString &evidenceId,
                                    QString *error) const
{
    bool isSealed = false;
    if (!sealed(db, evidenceId, &isSealed, error))
        return false;
    if (isSealed) {
        *error = QStringLiteral("refusing to discard the rows of a sealed evidence");
        return false;
    }
    QSqlQuery query(db);
    if (query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                          .arg(m_table.TableName, m_table.Evidence_ID, m_table.Acquisition_ID))) {
        query.addBindValue(evidenceId);
        query.addBindValue(m_acquisitionId);
        if (query.exec())
            return true;
    }
    *error =
        QStringLiteral("unsealed evidence index cleanup failed: %1").arg(query.lastError().text());
    return false;
}

bool UnsealedEvidenceIndex::sealed(QSqlDatabase &db, const QString &evidenceId, bool *isSealed,
                                   QString *error) const
{
    const QString archive = QString::fromLatin1(
        QMetaEnum::fromType<Enums::EvidenceType>().valueToKey(int(Enums::EvidenceType::Archive)));
    QSqlQuery query(db);
    if (query.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND %3 = ?")
                          .arg(m_table.TableName, m_table.Evidence_ID, m_table.Type))) {
        query.addBindValue(evidenceId);
        query.addBindValue(archive);
        if (query.exec() && query.next()) {
            *isSealed = query.value(0).toInt() > 0;
            return true;
        }
    }
    *error = QStringLiteral("evidence seal lookup failed: %1").arg(query.lastError().text());
    return false;
}

#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

class TableEvidence;

// The Evidence rows of an evidence that was never sealed (no archive row). A
// capture given up after its baseline was stored has them removed; the chain
// of custody stays, and a sealed evidence keeps every row. Runs inside a
// transaction on the connection's owner thread.
class NORVALIB_EXPORT UnsealedEvidenceIndex
{
public:
    UnsealedEvidenceIndex(const TableEvidence &table, const QString &acquisitionId);

    // An id without rows deletes nothing and succeeds.
    bool discard(QSqlDatabase &db, const QString &evidenceId, QString *error) const;
    // Whether the evidence has its archive row; false, with the error, when
    // that could not be read.
    bool sealed(QSqlDatabase &db, const QString &evidenceId, bool *isSealed, QString *error) const;

private:
    const TableEvidence &m_table;
    const QString m_acquisitionId;
};

#pragma once

#include "foundation/enums.h"

#include <QSqlDatabase>
#include <QString>

class TableEvidence;

// The Evidence rows written when a download or video transfer began. When the
// transfer fails they are removed, provided every row of the evidence id is such
// a baseline row of this acquisition; the chain of custody and the files on disk
// stay. Runs inside a transaction on the connection's owner thread.
class FailedTransferIndex
{
public:
    FailedTransferIndex(const TableEvidence &table, const QString &acquisitionId);

    // type: FileDownload or Video. An id without rows deletes nothing and succeeds.
    bool discard(QSqlDatabase &db, const QString &evidenceId, const Enums::EvidenceType type,
                 QString *error) const;

private:
    bool allBaseline(QSqlDatabase &db, const QString &evidenceId,
                     const Enums::EvidenceType type, int *rows, QString *error) const;

    const TableEvidence &m_table;
    const QString m_acquisitionId;
};

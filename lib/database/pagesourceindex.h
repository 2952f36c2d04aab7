#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

class TableEvidence;

// The Evidence rows of a capture's page sources: the HTML source and the
// MHTML with their summaries, whose file names begin with the evidence id and
// "-PageSource". A capture stopped before it was sealed has them removed; the
// chain of custody stays, and a sealed evidence (one with an archive row)
// keeps them. Runs inside a transaction on the connection's owner thread.
class NORVALIB_EXPORT PageSourceIndex
{
public:
    PageSourceIndex(const TableEvidence &table, const QString &acquisitionId);

    // An id without such rows deletes nothing and succeeds.
    bool discard(QSqlDatabase &db, const QString &evidenceId, QString *error) const;

    // "<evidence id>-PageSource": the start of every page-source file name.
    static QString fileNameStem(const QString &evidenceId);

private:
    const TableEvidence &m_table;
    const QString m_acquisitionId;
};

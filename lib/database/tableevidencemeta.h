#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

class NorvaQSqlDatabase;

// The EvidenceMeta table of an acquisition database: the investigator's comment
// on each evidence item, one row per evidence id. Add runs as one transaction
// through the holder on its owner thread; Create uses the handle on that thread.
class NORVALIB_EXPORT TableEvidenceMeta
{
public:
    bool Create(QSqlDatabase &db) const;
    // Stores the comment of the evidence item, replacing an earlier one.
    void Add(const QString &evidenceId, const QString &comment, NorvaQSqlDatabase *db) const;

    QString EvidenceMeta = QStringLiteral("EvidenceMeta");
    QString Evidence_ID = QStringLiteral("Evidence_ID");
    QString Comment = QStringLiteral("Comment");
};

#pragma once

#include "norvalib_global.h"

#include <QString>

class NorvaQSqlDatabase;
class QSqlDatabase;

// Names of the History table of an acquisition database: one row per visited
// URL, referencing its Domain row. The error columns belong to the file format
// and stay empty.
class NORVALIB_EXPORT TableHistory
{
public:
    TableHistory();

    // domainTable names the table the Domain_ID foreign key refers to.
    bool Create(const QSqlDatabase &db, const QString &domainTable) const;
    void Add(const QString &url, const int &domainId, NorvaQSqlDatabase *db) const;

    const QString TableName;
    const QString User_Request_Url;
    const QString URL_ErrorCode;
    // Spelt so: it is the stored column name.
    const QString URL_ErrorCode_Descrption;
    const QString Domain_ID;
};

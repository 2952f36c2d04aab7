#pragma once

#include "norvalib_global.h"

#include <QString>

class NorvaQSqlDatabase;
class QSqlDatabase;

// Names of the Domain table of an acquisition database: one row per distinct
// domain of the visited URLs. The WHOIS columns belong to the file format and
// are not written by the library.
class NORVALIB_EXPORT TableDomain
{
public:
    TableDomain();

    // Runs on the connection's owner thread, inside the schema transaction.
    bool Create(const QSqlDatabase &db) const;
    // The row id of the domain, inserting the row when it is new; -1 on failure.
    int Add(const QString &domain, NorvaQSqlDatabase *db) const;

    const QString TableName;
    const QString URL;
    const QString Whois_Record_Raw;
    const QString Whois_Record_Query_TimeStamp_UTC;

private:
    bool findOrInsert(QSqlDatabase &db, const QString &domain, int *id, QString *error) const;
    bool insert(QSqlDatabase &db, const QString &domain, int *id, QString *error) const;
};

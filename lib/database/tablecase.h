#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class Case;
class CaseDatabase;
class QObject;
class QSqlDatabase;
class QSqlQuery;
class SessionInfo;
class Storage;

// The Cases table of a case database: its name and column names, and the
// statements that create it, add, update and read cases. Dates are stored
// as INTEGER milliseconds since the epoch in UTC. Failures are logged at
// critical level and reported by the result.
class NORVALIB_EXPORT TableCase
{
public:
    TableCase();

    bool Create(QSqlDatabase &db) const;
    // Fails on the UNIQUE Case_ID when the case already has a row.
    bool Add(Case *item, SessionInfo *session, QSqlDatabase &db) const;
    // An internal id without a row changes nothing and still succeeds.
    bool Update(Case *item, QSqlDatabase &db) const;
    // New cases without parent, sharing database, moved to the thread of
    // parent (which does not own them).
    QList<QObject *> GetCases(const QSharedPointer<CaseDatabase> &database,
                              const QSharedPointer<Storage> &storage, QObject *parent,
                              QSqlDatabase &db) const;

    QString name;
    QString internalName;
    QString externalName;
    QString caseId;
    QString batch;
    QString dumpImages;
    QString dumpVideo;
    QString batchUrls;
    QString externalId;
    QString creationDate;
    QString closureDate;
    QString description;
    QString status;
    QString lastUpdate;
    QString owner;
    QString appVersion;
    QString appName;

private:
    Case *caseFromRow(const QSqlQuery &query, const QSharedPointer<CaseDatabase> &database,
                      const QSharedPointer<Storage> &storage) const;
};

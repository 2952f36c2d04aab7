#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Acquisition;
class Event;
class Evidence;
class EvidenceFile;
class NorvaQSqlDatabase;
class QSqlQuery;
class SessionInfo;
class Storage;

// The Evidence table of an acquisition database: one row per evidence file, tied
// to its event's ChainOfCustody row. Holds the table and column names, writes
// rows and reads them back into Evidence objects; evidence types are stored and
// compared as the key names of Enums::EvidenceType.
// Thread: only the thread that owns the connection calls these operations.
class NORVALIB_EXPORT TableEvidence
{
public:
    TableEvidence();

    const QString TableName;
    const QString Event_ID;
    const QString Evidence_ID;
    const QString Case_ID;
    const QString Acquisition_ID;
    const QString TimeStamp_UTC;
    const QString URL;
    const QString Type;
    const QString Parent_Type;
    const QString URL2;
    const QString UA;
    const QString UA2;
    const QString Page_Title;
    const QString Page_Title2;
    const QString Description;
    const QString FileName;
    const QString FilePath;
    const QString MD5;
    const QString SHA3_256;
    const QString SHA2_256;
    const QString Image;

    // Creates the table with its foreign key to chainOfCustodyTable, then adds the
    // columns that older files lack (URL2, UA, UA2, Page_Title, Page_Title2).
    bool Create(const QSqlDatabase &db, const QString &chainOfCustodyTable) const;

    // Stores the event's evidence row in a transaction of its own; failures are logged.
    void AddEvidence(Event *event, const QSharedPointer<SessionInfo> &session,
                     NorvaQSqlDatabase *db) const;
    // The insert itself, for callers that run it inside their own transaction. The
    // event's ChainOfCustody row must have been stored first.
    bool InsertEvidence(Event *event, const QSharedPointer<SessionInfo> &session,
                        const QSqlDatabase &db, QString *error) const;

    // A new EvidenceFile (owned by the caller) for the stored row with the file's
    // relative path, carrying the stored digests and ids; null when none is stored.
    EvidenceFile *EvidenceExist(EvidenceFile *file, const QSqlDatabase &db) const;

    // Replaces the acquisition's six evidence lists with every stored evidence file
    // of the eight loaded types (empty lists when the query fails). Rows are selected
    // by the exact type text; "Archive" groups exactly, the other groups ignore case.
    void Get(const QSqlDatabase &db, Acquisition *acquisition,
             const QSharedPointer<Storage> &storage) const;
    // The case manager's view: one entry per evidence id. On failure returns false
    // and leaves the acquisition's lists as they were.
    bool GetEvidences4Manager(const QSqlDatabase &db, Acquisition *acquisition,
                              const QSharedPointer<Storage> &storage) const;

private:
    // Name and declared type of every column, in table order.
    QList<QPair<QString, QString>> columns() const;
    bool migrate(const QSqlDatabase &db) const;
    QString insertStatement() const;
    bool insertRow(Event *event, const QSharedPointer<SessionInfo> &session,
                   const QSqlDatabase &db, QString *error) const;
    bool validateInsert(Event *event, const QSharedPointer<SessionInfo> &session,
                        QString *error) const;
    void bindEvidence(QSqlQuery &query, Event *event,
                      const QSharedPointer<SessionInfo> &session) const;
    // One row into a new Evidence, child of the acquisition.
    Evidence *readEvidence(const QSqlQuery &query, const QSqlDatabase &db,
                           Acquisition *acquisition, const QSharedPointer<Storage> &storage) const;
    bool readManagerEvidences(const QSqlDatabase &db, Acquisition *acquisition,
                              const QSharedPointer<Storage> &storage, QList<QObject *> *evidences,
                              QList<QObject *> *mails) const;
    bool readArchives(const QSqlDatabase &db, Acquisition *acquisition,
                      const QSharedPointer<Storage> &storage, QList<QObject *> *archives) const;
    // Key names of the evidence types that the full load reads.
    static QStringList loadedTypes();
};

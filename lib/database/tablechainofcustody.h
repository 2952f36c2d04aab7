#pragma once

#include "norvalib_global.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class Event;
class NorvaQSqlDatabase;
class QSqlQuery;

// The ChainOfCustody table of an acquisition database: one row per stored event,
// in the order the events were stored. Holds the table and column names and runs
// the table's statements on the connection it is given; the id column is
// SqlColumns::Id.
// Thread: only the thread that owns the connection calls these operations.
class NORVALIB_EXPORT TableChainOfCustody
{
public:
    TableChainOfCustody();

    const QString TableName;
    const QString Evidence_Hash_SHA2_256;
    const QString Evidence_Filename;
    const QString URL;
    const QString Remote_IP;
    const QString Source_IP;
    const QString Event_Description;
    const QString Event_Type;
    const QString TimeStamp_UTC;

    // Event times are stored as milliseconds since the epoch (UTC); an event without
    // a time is stored as NULL and read back as an invalid time, never as the epoch.
    static QVariant timeToColumn(const QDateTime &time);
    static QDateTime timeFromColumn(const QVariant &value);

    // CREATE TABLE IF NOT EXISTS; true when the table exists afterwards.
    bool Create(const QSqlDatabase &db) const;

    // Stores the event in a transaction of its own; failures are logged.
    void Add(Event *event, NorvaQSqlDatabase *db, const QString &source) const;
    // The insert itself, for callers that run it inside their own transaction.
    // On success the event's chain-of-custody id is the new row's ID and the
    // error is cleared; on failure the event is left unchanged. A caller whose
    // transaction is then rolled back puts the previous id back.
    bool Insert(Event *event, const QSqlDatabase &db, const QString &source,
                QString *error) const;

    // The URL of the Exception row that records a marked mail not downloaded:
    // the message's address on its server, an imap: or pop: URL. The rows are
    // told apart by it, as their description is translated.
    static QString notDownloadedMailUrl(const bool &pop3, const QString &server, const int &port,
                                        const QString &folder, const QString &id);
    // The descriptions of those rows, oldest first; false with the error when
    // the table cannot be read.
    bool NotDownloadedMail(const QSqlDatabase &db, QStringList *descriptions,
                           QString *error) const;

    // The URL of the Exception row that records that the acquisition's
    // captured-traffic store takes no request or response bodies; its
    // description says why.
    static QString bodiesNotCapturedUrl();
    // The description of the latest such row, empty when there is none; false
    // with the error when the table cannot be read.
    bool BodiesNotCaptured(const QSqlDatabase &db, QString *description, QString *error) const;

    // The description of the System row that names the images of a page that
    // a page shot's images do not show; the page is the row's URL.
    static QString imagesNotShownDescription(const QStringList &images);
    // Those rows as "<page>: <images>", oldest first; false with the error
    // when the table cannot be read.
    bool ImagesNotShown(const QSqlDatabase &db, QStringList *rows, QString *error) const;

    // TimeStamp_UTC of the row whose ID is id (UTC); invalid when there is none.
    QDateTime GetEventTimeStamp(const QString &id, const QSqlDatabase &db) const;
    // TimeStamp_UTC of the last stored row (UTC); invalid when there is none.
    QDateTime GetLastEventTimeStamp(const QSqlDatabase &db) const;

private:
    QString insertStatement() const;
    bool insertRow(Event *event, const QSqlDatabase &db, const QString &source,
                   QString *error) const;
    bool executeInsert(Event *event, QSqlQuery &query, QString *error) const;
    // Descriptions of the Exception rows whose URL meets the condition (values
    // bound in order), oldest first.
    bool exceptionDescriptions(const QSqlDatabase &db, const QString &urlCondition,
                               const QVariantList &values, QStringList *descriptions,
                               QString *error) const;
};

/*
 * Keeps the log of events of an acquisition: it inserts one row per event and answers questions
 * about the rows already stored. Add wraps Insert in a transaction, and Insert passes through
 * insertRow, which checks and binds, to executeInsert, which runs the statement and hands the new
 * row id to the event. Special rows are recognised later by their URL or by the start of their
 * description, so the static functions that build those texts and the queries that look for them
 * have to stay in step. Reading times goes through timeFromColumn, the counterpart of
 * timeToColumn.
 */
#include "tablechainofcustody.h"

#include "foundation/enums.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "database/norvaqsqldatabase.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "foundation/sqlcolumns.h"

#include <QMetaEnum>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

#include <limits>

namespace {

// A null QString is bound as NULL; these columns hold the empty text instead.
QString nonNull(const QString &text)
{
    // QStringLiteral("") is empty but not null, which is what makes the difference when it is
    // bound.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

TableChainOfCustody::TableChainOfCustody()
    : TableName(QStringLiteral("ChainOfCustody")),
      Evidence_Hash_SHA2_256(QStringLiteral("Evidence_Hash_SHA2_256")),
      Evidence_Filename(QStringLiteral("Evidence_Filename")),
      URL(QStringLiteral("URL")),
      Remote_IP(QStringLiteral("Remote_IP")),
      Source_IP(QStringLiteral("Source_IP")),
      Event_Description(QStringLiteral("Event_Description")),
      Event_Type(QStringLiteral("Event_Type")),
      TimeStamp_UTC(QStringLiteral("TimeStamp_UTC"))
{
}

QVariant TableChainOfCustody::timeToColumn(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch())
                          : QVariant(QMetaType::fromType<qint64>());
}

// The value is parsed as decimal text, so a column that does not hold a whole number yields an
// invalid time instead of a wrong one. The number 1500 gives one and a half seconds after the
// epoch, and 0 is a real time, the epoch itself, distinct from NULL.
QDateTime TableChainOfCustody::timeFromColumn(const QVariant &value)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const qint64 milliseconds = value.toString().toLongLong(&ok, 10);
    return ok ? QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC) : QDateTime();
}

bool TableChainOfCustody::Create(const QSqlDatabase &db) const
{
    // The first arg call fills %1 to %9, and the single argument after it fills %10, the hash
    // column. Only the time is an integer column; the others after the id are text.
    const QString sql =
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, `%3` INTEGER, "
                       "`%4` text, `%5` text, `%6` text, `%7` text, `%8` text, `%9` text, "
                       "`%10` text)")
            .arg(TableName, SqlColumns::Id, TimeStamp_UTC, Event_Type,
                 Event_Description, Source_IP, Remote_IP, URL, Evidence_Filename)
            .arg(Evidence_Hash_SHA2_256);
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qCritical().noquote() << "TableChainOfCustody::Create" << query.lastError().text();
    return false;
}

void TableChainOfCustody::Add(Event *event, NorvaQSqlDatabase *db, const QString &source) const
{
    if (!db) {
        qCritical().noquote() << "TableChainOfCustody::Add database is null";
        return;
    }
    // A rolled-back row must not leave its id in the event.
    const int previousId = event ? event->chainOfCustodyId : 0;
    // A null event is not refused here: insertRow reports it as an error, which fails the
    // transaction and ends up in the log below.
    QString error;
    const auto insert = [this, event, &source](QSqlDatabase &connection, QString *stepError) {
        return Insert(event, connection, source, stepError);
    };
    if (db->runTransaction(QStringLiteral("TableChainOfCustody::Add"), insert, &error))
        return;
    // Insert may already have set a new id before the transaction as a whole failed. With a
    // previous id of 0 and a row inserted as 12, the event goes back to 0 and does not point to a
    // row that is gone.
    if (event)
        event->chainOfCustodyId = previousId;
    qCritical().noquote() << "TableChainOfCustody::Add" << error;
}

// NULL for the INTEGER PRIMARY KEY makes SQLite choose the row id. The eight question marks follow
// the column order from the time to the hash, and insertRow has to bind in that order.
QString TableChainOfCustody::insertStatement() const
{
    return QStringLiteral("INSERT INTO `%1` (`%2`, `%3`, `%4`, `%5`, `%6`, `%7`, `%8`, `%9`, "
                          "`%10`) VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?)")
        .arg(TableName, SqlColumns::Id, TimeStamp_UTC, Event_Type,
             Event_Description, Source_IP, Remote_IP, URL, Evidence_Filename)
        .arg(Evidence_Hash_SHA2_256);
}

bool TableChainOfCustody::Insert(Event *event, const QSqlDatabase &db, const QString &source,
                                 QString *error) const
{
    // The private methods write to their error pointer without checking it. This local string lets
    // callers pass a null pointer when they do not want the text; after a success it is empty,
    // which clears the caller's string too.
    QString failure;
    const bool inserted = insertRow(event, db, source, &failure);
    if (error)
        *error = failure;
    return inserted;
}

bool TableChainOfCustody::insertRow(Event *event, const QSqlDatabase &db, const QString &source,
                                    QString *error) const
{
    if (!event) {
        *error = QStringLiteral("chain-of-custody event is null");
        return false;
    }
    // The type is stored as the name of its enumerator, not as its number. valueToKey returns null
    // for a number without an enumerator, and such an event is refused before anything is written.
    const char *eventType =
        QMetaEnum::fromType<Enums::EventType>().valueToKey(static_cast<int>(event->eventType));
    if (!eventType) {
        *error = QStringLiteral("chain-of-custody event type %1 has no name")
                     .arg(static_cast<int>(event->eventType));
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(insertStatement())) {
        *error = QStringLiteral("unable to prepare chain-of-custody insert: %1")
                     .arg(query.lastError().text());
        return false;
    }
    // An event may come without a file, and a file without file information or hashes. Each step
    // tolerates a null before it, so the row is still written, with empty text for the missing
    // file name or hash.
    const EvidenceFile *file = event->evidenceFile;
    const FileInfo *info = file ? file->fileInfo() : nullptr;
    const HashInfo *hashes = info ? info->hashInfo() : nullptr;
    query.addBindValue(timeToColumn(event->time));
    query.addBindValue(QString::fromLatin1(eventType));
    query.addBindValue(event->description);
    // The caller's source text goes into the Source_IP column; it is not taken from the event.
    query.addBindValue(source);
    query.addBindValue(event->remoteIP);
    query.addBindValue(event->url);
    query.addBindValue(nonNull(file ? file->RelativePath() : QString()));
    query.addBindValue(nonNull(hashes ? hashes->sha2_256() : QString()));
    return executeInsert(event, query, error);
}

bool TableChainOfCustody::executeInsert(Event *event, QSqlQuery &query, QString *error) const
{
    if (!query.exec()) {
        *error = QStringLiteral("unable to insert chain-of-custody event: %1")
                     .arg(query.lastError().text());
        return false;
    }
    // Exactly one row must have been added. Any other count fails the insert, so that a
    // surrounding transaction can undo it.
    if (query.numRowsAffected() != 1) {
        *error = QStringLiteral("chain-of-custody insert affected %1 rows instead of 1")
                     .arg(query.numRowsAffected());
        return false;
    }
    bool ok = false;
    const qint64 id = query.lastInsertId().toLongLong(&ok);
    // The event holds its id as an int, so a larger row id is an error rather than a truncated
    // number. The event is changed only after this last check, which keeps it untouched on each
    // failure path.
    if (!ok || id < 1 || id > std::numeric_limits<int>::max()) {
        *error = QStringLiteral("chain-of-custody insert returned an invalid ID");
        return false;
    }
    event->chainOfCustodyId = static_cast<int>(id);
    error->clear();
    return true;
}

// For a message 42 in the folder INBOX the path is /INBOX/;UID=42 under the imap scheme; for POP,
// which gets no folder, it is /;UIDL=42. The scheme texts must remain those that NotDownloadedMail
// searches for.
QString TableChainOfCustody::notDownloadedMailUrl(const bool &pop3, const QString &server,
                                                 const int &port, const QString &folder,
                                                 const QString &id)
{
    QUrl url;
    url.setScheme(pop3 ? QStringLiteral("pop") : QStringLiteral("imap"));
    url.setHost(server);
    // QUrl takes -1 as "no port", so a port of 0 or below leaves the port out of the URL.
    url.setPort(port > 0 ? port : -1);
    url.setPath(pop3 ? QStringLiteral("/;UIDL=") + id
                     : QLatin1Char('/') + folder + QStringLiteral("/;UID=") + id);
    // Folder and id are set as plain text and percent-encoded here, so a space in a folder name
    // appears as %20 in the stored URL.
    return url.toString(QUrl::FullyEncoded);
}

bool TableChainOfCustody::NotDownloadedMail(const QSqlDatabase &db, QStringList *descriptions,
                                            QString *error) const
{
    // The parentheses are needed because the condition is joined to the event type with AND.
    // Without them the OR would split the whole clause, and pop rows of other event types would be
    // returned as well.
    return exceptionDescriptions(db,
                                 QStringLiteral("(`%1` LIKE 'imap://%' OR `%1` LIKE 'pop://%')")
                                     .arg(URL),
                                 QVariantList(), descriptions, error);
}

QString TableChainOfCustody::bodiesNotCapturedUrl()
{
    // Works as a key: BodiesNotCaptured compares the URL column with exactly this text, so
    // changing it would hide the rows already stored under it.
    return QStringLiteral("sablonet:captured-bodies");
}

bool TableChainOfCustody::BodiesNotCaptured(const QSqlDatabase &db, QString *description,
                                            QString *error) const
{
    // Rows arrive in ascending id order, so the last entry is the newest. When the query fails,
    // the caller's description keeps its former value.
    QStringList descriptions;
    if (!exceptionDescriptions(db, QStringLiteral("`%1` = ?").arg(URL),
                               {bodiesNotCapturedUrl()}, &descriptions, error))
        return false;
    *description = descriptions.isEmpty() ? QString() : descriptions.constLast();
    return true;
}

bool TableChainOfCustody::exceptionDescriptions(const QSqlDatabase &db, const QString &urlCondition,
                                                const QVariantList &values,
                                                QStringList *descriptions, QString *error) const
{
    QSqlQuery query(db);
    // The URL condition is inserted as SQL text, so it must come from code, with its variable
    // parts as question marks. All names are replaced in a single pass, which leaves the percent
    // signs of a LIKE pattern in the condition alone.
    const bool prepared =
        query.prepare(QStringLiteral("SELECT `%1` FROM `%2` WHERE `%3` = ? AND %4 ORDER BY `%5`")
                          .arg(Event_Description, TableName, Event_Type, urlCondition,
                               SqlColumns::Id));
    // The event type belongs to the first question mark, so it is bound before the values of the
    // condition.
    query.addBindValue(QString::fromLatin1(
        QMetaEnum::fromType<Enums::EventType>().valueToKey(int(Enums::EventType::Exception))));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!prepared || !query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    // The caller's list is emptied only once the query has succeeded, so a failure leaves its old
    // content in place.
    descriptions->clear();
    while (query.next())
        *descriptions << query.value(0).toString();
    error->clear();
    return true;
}

namespace {

// Written at the start of the description and searched for again by ImagesNotShown. It is stored
// in the rows, so it must stay the same for existing rows to be found.
const QString ImagesNotShownPrefix = QStringLiteral("Images not shown in the page shot: ");

} // namespace

QString TableChainOfCustody::imagesNotShownDescription(const QStringList &images)
{
    return ImagesNotShownPrefix + images.join(QStringLiteral(", "));
}

bool TableChainOfCustody::ImagesNotShown(const QSqlDatabase &db, QStringList *rows,
                                         QString *error) const
{
    QSqlQuery query(db);
    // Compares the first 35 characters of the description, the length of the prefix, with the
    // prefix itself. Unlike LIKE, this is an exact comparison that respects upper and lower case.
    // The length is bound first, then the text.
    const bool prepared = query.prepare(
        QStringLiteral("SELECT `%1`, `%2` FROM `%3` WHERE substr(`%2`, 1, ?) = ? ORDER BY `%4`")
            .arg(URL, Event_Description, TableName, SqlColumns::Id));
    query.addBindValue(int(ImagesNotShownPrefix.size()));
    query.addBindValue(ImagesNotShownPrefix);
    if (!prepared || !query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    rows->clear();
    // The prefix is cut off again, so a row for the images a.png and b.png becomes the page's URL
    // followed by ": a.png, b.png".
    while (query.next())
        *rows << query.value(0).toString() + QStringLiteral(": ")
                     + query.value(1).toString().mid(ImagesNotShownPrefix.size());
    error->clear();
    return true;
}

QDateTime TableChainOfCustody::GetEventTimeStamp(const QString &id, const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    const bool prepared = query.prepare(QStringLiteral("SELECT `%1` FROM `%2` WHERE `%3` = ?")
                                            .arg(TimeStamp_UTC, TableName,
                                                 SqlColumns::Id));
    // The id is bound as text; SQLite converts it for the comparison with the integer column, so
    // "12" finds row 12.
    query.addBindValue(id);
    // A failed prepare keeps its own error; exec() would replace it.
    if (!prepared || !query.exec()) {
        qCritical().noquote() << "TableChainOfCustody::GetEventTimeStamp"
                              << query.lastError().text();
        return {};
    }
    return query.next() ? timeFromColumn(query.value(0)) : QDateTime();
}

QDateTime TableChainOfCustody::GetLastEventTimeStamp(const QSqlDatabase &db) const
{
    QSqlQuery query(db);
    // An INTEGER PRIMARY KEY is another name for SQLite's rowid, so this picks the highest id and
    // not the latest time. If row 7 has the time 5000 and row 8 the time 2000, the result is 2000,
    // and if row 8 has no time, the result is invalid.
    const QString sql = QStringLiteral("SELECT `%1` FROM `%2` ORDER BY rowid DESC LIMIT 1")
                            .arg(TimeStamp_UTC, TableName);
    if (!query.exec(sql)) {
        qCritical().noquote() << "TableChainOfCustody::GetLastEventTimeStamp"
                              << query.lastError().text();
        return {};
    }
    return query.next() ? timeFromColumn(query.value(0)) : QDateTime();
}

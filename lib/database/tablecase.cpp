/*
 * Stores cases in one SQL table and turns its rows back into Case objects. Create builds the
 * table, Add writes a new row, Update overwrites the changeable columns of the row with the same
 * internal id, and GetCases reads the whole table, leaving each row to caseFromRow. The statements
 * are assembled from the name fields set in the constructor, while values travel as bound
 * parameters whose order has to match the column list. Dates pass through the two millisecond
 * helpers on their way in and out.
 */
#include "database/tablecase.h"

#include "database/case.h"
#include "database/casedatabase.h"
#include "foundation/sqlquerywrapper.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"
#include "foundation/sqlcolumns.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// An unset date (the closure date of an open case) stays NULL rather than
// taking whatever an invalid QDateTime converts to.
QVariant milliseconds(const QDateTime &date)
{
    // The null variant carries an integer type, so an unset date is bound as NULL for the same
    // kind of column as a set one. A date one second after the epoch becomes 1000.
    if (!date.isValid())
        return QVariant(QMetaType::fromType<qlonglong>());
    return date.toMSecsSinceEpoch();
}

// Dates before 1970 are negative numbers, and they survive the detour through the unsigned type:
// -1000 wraps to a huge value, and the cast back to qint64 gives -1000 again, one second before
// the epoch.
QDateTime dateFromMilliseconds(const QVariant &value)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.toULongLong()), Qt::UTC);
}

// Binds by position, so the list must follow the question marks of the prepared statement exactly.
// A swapped pair would still execute and would put values into the wrong columns.
void bindAll(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
}

} // namespace

// These names are used for creating the table as well as for every later statement. Create leaves
// an existing table as it is, so a name changed here would no longer match tables that were
// created with the former one.
TableCase::TableCase()
    : name(QStringLiteral("Cases"))
    , internalName(QStringLiteral("InternalName"))
    , externalName(QStringLiteral("ExternalName"))
    , caseId(QStringLiteral("Case_ID"))
    , batch(QStringLiteral("Batch"))
    , dumpImages(QStringLiteral("DumpImages"))
    , dumpVideo(QStringLiteral("DumpVideo"))
    , batchUrls(QStringLiteral("BatchURLs"))
    , externalId(QStringLiteral("ExternalId"))
    , creationDate(QStringLiteral("CreationDate"))
    , closureDate(QStringLiteral("ClosureDate"))
    , description(QStringLiteral("Description"))
    , status(QStringLiteral("Status"))
    , lastUpdate(QStringLiteral("LastUpdate"))
    , owner(QStringLiteral("Owner"))
    , appVersion(QStringLiteral("AppVersion"))
    , appName(QStringLiteral("AppName"))
{
}

bool TableCase::Create(QSqlDatabase &db) const
{
    // One arg call takes at most nine strings here, so the first fills %1 to %9 and the second
    // continues with the lowest markers left, %10 to %18. Moving a name between the calls shifts
    // the markers after it, and with them the column types.
    const QString statement =
        QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, "
                       "`%3` text UNIQUE, `%4` text, `%5` text, `%6` text, `%7` INTEGER, "
                       "`%8` INTEGER, `%9` text, `%10` INTEGER, `%11` text, `%12` text, "
                       "`%13` text, `%14` text, `%15` INTEGER, `%16` text, `%17` INTEGER, "
                       "`%18` INTEGER)")
            .arg(name, SqlColumns::Id, caseId, internalName, externalName,
                 externalId, creationDate, closureDate, status)
            .arg(lastUpdate, owner, description, appVersion, appName, batch, batchUrls,
                 dumpImages, dumpVideo);
    SqlQueryWrapper wrapper(db);
    if (!wrapper.query.exec(statement)) {
        qCritical().noquote() << " Case::Create" << wrapper.query.lastError().text();
        return false;
    }
    return true;
}

bool TableCase::Add(Case *item, SessionInfo *session, QSqlDatabase &db) const
{
    if (!item || !session) {
        qCritical().noquote() << " Case::Add" << "no case or no session";
        return false;
    }
    // The closure date is not among the columns, so a new row has NULL there until Update writes
    // it. Marker %1 is the table, and the fifteen markers after it are the columns, one for each
    // question mark.
    const QString statement =
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, "
                       "%14, %15, %16) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(name, internalName, externalName, caseId, externalId, creationDate, status,
                 lastUpdate, owner)
            .arg(description, appVersion, appName, batch, batchUrls, dumpImages, dumpVideo);
    SqlQueryWrapper wrapper(db);
    QSqlQuery &query = wrapper.query;
    if (!query.prepare(statement)) {
        qCritical().noquote() << " Case::Add" << query.lastError().text();
        return false;
    }
    // Same order as the column list above. The program's version and title are recorded with the
    // new row and are not touched by Update, and the flags are stored as 0 or 1.
    bindAll(query, {item->internalName(), item->externalName(), item->internalId(),
                    item->externalId(), milliseconds(item->creationDate()), item->state(),
                    milliseconds(item->lastEdit()), item->owner(), item->description(),
                    session->version(), SystemVars::GetInstance()->appTitle,
                    int(item->batch()), item->batchUrls(), int(item->dumpImages()),
                    int(item->dumpVideo())});
    if (!query.exec()) {
        qCritical().noquote() << " Case::Add" << query.lastError().text();
        return false;
    }
    return true;
}

bool TableCase::Update(Case *item, QSqlDatabase &db) const
{
    if (!item) {
        qCritical().noquote() << "TableCAse::Update" << "no case";
        return false;
    }
    // The row is found by the case's internal id, the last marker and the last bound value.
    // Creation date, owner and the two application columns are left out, so edits to them in the
    // Case do not reach the table through this method.
    const QString statement =
        QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ?, %7 = ?, %8 = ?, "
                       "%9 = ?, %10 = ?, %11 = ?, %12 = ? WHERE %13 = ?")
            .arg(name, status, lastUpdate, closureDate, internalName, externalName,
                 description, externalId, batch)
            .arg(batchUrls, dumpImages, dumpVideo, caseId);
    SqlQueryWrapper wrapper(db);
    QSqlQuery &query = wrapper.query;
    const bool prepared = query.prepare(statement);
    if (prepared) {
        bindAll(query, {item->state(), milliseconds(item->lastEdit()),
                        milliseconds(item->closureDate()), item->internalName(),
                        item->externalName(), item->description(), item->externalId(),
                        int(item->batch()), item->batchUrls(), int(item->dumpImages()),
                        int(item->dumpVideo()), item->internalId()});
    }
    // The short circuit skips exec after a failed prepare, so the logged error is still the one
    // that prepare reported.
    if (!prepared || !query.exec()) {
        qCritical().noquote() << "TableCAse::Update" << query.lastError().text() << statement
                              << query.boundValues();
        return false;
    }
    return true;
}

QList<QObject *> TableCase::GetCases(const QSharedPointer<CaseDatabase> &database,
                                     const QSharedPointer<Storage> &storage, QObject *parent,
                                     QSqlDatabase &db) const
{
    QList<QObject *> cases;
    SqlQueryWrapper wrapper(db);
    QSqlQuery &query = wrapper.query;
    // Has to be set before exec to take effect. The rows are read once from first to last, so the
    // query need not cache those already passed.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(name))) {
        qCritical().noquote() << "TableCase::GetCases" << query.lastError().text();
        // A failed query gives the same empty list as a table without rows; the difference shows
        // only in the log.
        return cases;
    }
    while (query.next()) {
        Case *item = caseFromRow(query, database, storage);
        // Qt moves an object to another thread only when it has no parent and the call comes from
        // the object's current thread. Both hold here, because caseFromRow has just created the
        // case on this thread without a parent.
        if (parent)
            item->moveToThread(parent->thread());
        cases.append(item);
    }
    return cases;
}

// Expects the query to stand on a valid row. Values are fetched by column name, so the order in
// which SELECT * delivers the columns does not matter. The caller receives a newly allocated Case.
Case *TableCase::caseFromRow(const QSqlQuery &query,
                             const QSharedPointer<CaseDatabase> &database,
                             const QSharedPointer<Storage> &storage) const
{
    auto *item = new Case();
    item->setCaseDatabase(database);
    item->setInternalName(query.value(internalName).toString());
    item->setExternalName(query.value(externalName).toString());
    item->setInternalId(query.value(caseId).toString());
    item->setExternalId(query.value(externalId).toString());
    item->setCreationDate(dateFromMilliseconds(query.value(creationDate)));
    item->setClosureDate(dateFromMilliseconds(query.value(closureDate)));
    item->setDescription(query.value(description).toString());
    item->setState(query.value(status).toString());
    item->setBatch(query.value(batch).toBool());
    item->setBatchUrls(query.value(batchUrls).toString());
    item->setDumpImages(query.value(dumpImages).toBool());
    item->setDumpVideo(query.value(dumpVideo).toBool());
    item->setLastEdit(dateFromMilliseconds(query.value(lastUpdate)));
    item->setOwner(query.value(owner).toString());
    // This relies on setState having run above. The comparison ignores case, so "Closed" and
    // "closed" both count. Without a storage, or for a case in another state, archive and summary
    // are not set.
    if (storage && item->state().compare(QLatin1String("closed"), Qt::CaseInsensitive) == 0) {
        // The case folder's path: the archive takes its facts from the folder's
        // summary document; the summary describes that document itself.
        const QString folder = storage->CaseDirecotry();
        item->setArchive(new FileInfo(folder, item));
        item->setSummary(new FileInfo(QFileInfo(folder + FileInfo::SummarySuffix), item, false));
    }
    return item;
}

/*
 * Holds the SQL for body records, their links to RequestResponse rows and the lookup of the
 * highest capture id, all run through the body store's attachment. Nothing here begins or commits
 * a transaction: statements join the one the caller has open, or each commits on its own when
 * there is none. Inserting a body also links it to the rows of its capture segment, as long as it
 * is the newest attempt. The schema flags given to setSchema decide which tables and columns the
 * methods may touch, so it has to run before them. Outcomes are returned as Result values, with
 * database errors turned into step-labelled text.
 */
#include "bodystorequeries.h"

#include "database/bodystore/bodystoreattachment.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using Store = RequestResponseBodyStore;

BodyStoreQueries::BodyStoreQueries(BodyStoreAttachment &attachment) : m_fb(attachment) {}

void BodyStoreQueries::setSchema(bool normalizedValid, const BodyStoreSchema::Capabilities &caps)
{
    m_normalizedValid = normalizedValid;
    m_caps = caps;
}

// All three are needed together: linking finds rows by their capture columns and records the match
// in the link table.
bool BodyStoreQueries::linkingAvailable() const
{
    return m_caps.rowTable && m_caps.captureColumns && m_caps.linkTable;
}

Store::Result BodyStoreQueries::failure(Store::ErrorCode code, const QString &message)
{
    Store::Result result;
    result.code = code;
    result.message = message;
    return result;
}

// Adds the body's position to a result, success or failure alike, so that insertBody can report
// AlreadyExists together with where the existing body stands. Captured and committed size both
// come from the stored captured size.
Store::Result BodyStoreQueries::withBody(Store::Result result, const Store::BodyInfo &info)
{
    result.bodyId = info.id;
    result.nextSequence = info.nextSequence;
    result.capturedSize = info.capturedSize;
    result.committedSize = info.capturedSize;
    return result;
}

// For statements run through Qt's driver; attachmentFailure is the counterpart for those run
// through the attachment.
Store::Result BodyStoreQueries::dbFailure(const QString &step, const QSqlQuery &query)
{
    return failure(Store::ErrorCode::DatabaseError,
                   BodyStoreSchema::failureText(step, query.lastError().text()));
}

// Call it straight after the failing step, since the attachment holds only the text of its last
// failure.
Store::Result BodyStoreQueries::attachmentFailure(const QString &step) const
{
    return failure(Store::ErrorCode::DatabaseError,
                   BodyStoreSchema::failureText(step, m_fb.lastError()));
}

qint64 BodyStoreQueries::now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Negative stands for unknown and is stored as NULL, while 0 is a real size and stays 0.
// infoFromRow turns the NULL back into -1. The null keeps its qint64 type.
QVariant BodyStoreQueries::nullable(qint64 value)
{
    return value < 0 ? QVariant(QMetaType::fromType<qint64>()) : QVariant(value);
}

QVariant BodyStoreQueries::nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// Direction 0 is the request; any other value selects the response column, so callers must pass a
// valid direction.
QString BodyStoreQueries::lengthColumn(int direction)
{
    return BodyStoreSchema::quote(direction == 0 ? QStringLiteral("Request_Data_Length")
                                                 : QStringLiteral("Response_Data_Length"));
}

QString BodyStoreQueries::dataColumn(int direction)
{
    return BodyStoreSchema::quote(direction == 0 ? QStringLiteral("Request_Data")
                                                 : QStringLiteral("Response_Data"));
}

// Text that matches none of the three names, including 'open' and NULL, reads as Open.
static Store::State stateFromText(const QString &text)
{
    if (text == QLatin1String("complete"))
        return Store::State::Complete;
    if (text == QLatin1String("incomplete"))
        return Store::State::Incomplete;
    if (text == QLatin1String("storage-error"))
        return Store::State::StorageError;
    return Store::State::Open;
}

// Reads columns by position, so the indexes must follow the order of the SELECT list in loadBody.
// A column added in the middle there shifts every index after it.
static Store::BodyInfo infoFromRow(const QVariantList &row)
{
    Store::BodyInfo info;
    info.id = row.at(0).toLongLong();
    info.captureId = row.at(1).toString();
    info.direction = static_cast<Store::Direction>(row.at(2).toInt());
    info.redirectIndex = row.at(3).toLongLong();
    info.attempt = row.at(4).toLongLong();
    info.delivery = row.at(5).toString();
    info.state = stateFromText(row.at(6).toString());
    // NULL has to become -1 here, because a plain conversion would give 0 and make an unknown size
    // look like an empty body.
    info.expectedSize = row.at(7).isNull() ? -1 : row.at(7).toLongLong();
    info.capturedSize = row.at(8).toLongLong();
    info.nextSequence = row.at(9).toLongLong();
    info.sha256 = row.at(10).toString().toLatin1();
    info.errorText = row.at(11).toString();
    info.createdUtc = row.at(12).toLongLong();
    info.updatedUtc = row.at(13).toLongLong();
    info.completedUtc = row.at(14).isNull() ? 0 : row.at(14).toLongLong();
    return info;
}

// Finds one exact attempt, not the newest. info is written only when a row is found, so on failure
// it keeps what the caller had in it.
Store::Result BodyStoreQueries::loadBody(const Store::BodyKey &key, Store::BodyInfo *info,
                                         const QString &failStep)
{
    if (!m_normalizedValid)
        return failure(Store::ErrorCode::NotFound,
                       QStringLiteral("normalized RR body schema is unavailable"));
    bool found = false;
    const bool ok = m_fb.exec(
        QStringLiteral(
            "SELECT \"ID\", \"CaptureId\", \"Direction\", \"RedirectIndex\", \"Attempt\", "
            "\"Delivery\", \"State\", \"ExpectedSize\", \"CapturedSize\", \"NextSequence\", "
            "\"SHA256\", \"ErrorText\", \"CreatedUtc\", \"UpdatedUtc\", \"CompletedUtc\" FROM "
            "\"RRBody\" WHERE \"CaptureId\" = ? AND \"Direction\" = ? AND \"RedirectIndex\" = ? "
            "AND \"Attempt\" = ?"),
        {key.captureId, int(key.direction), key.redirectIndex, key.attempt},
        [&](const QVariantList &row) {
            *info = infoFromRow(row);
            // An empty result is no error to exec, so this flag is what separates a missing body
            // from a failed query.
            found = true;
            return false;
        });
    if (!ok)
        return attachmentFailure(failStep);
    if (!found)
        return failure(Store::ErrorCode::NotFound, QStringLiteral("capture body was not found"));
    return withBody(Store::Result(), *info);
}

// Creates an open body with no data and links it to the rows of its segment. The insert and the
// linking are separate statements, so a caller that needs them to succeed or fail together must
// open a transaction first.
Store::Result BodyStoreQueries::insertBody(const Store::BodyKey &key, qint64 expectedSize,
                                          const QString &delivery)
{
    Store::BodyInfo existing;
    const Store::Result lookup = loadBody(key, &existing, QStringLiteral("look up body"));
    if (lookup.code == Store::ErrorCode::Ok)
        return withBody(failure(Store::ErrorCode::AlreadyExists,
                                QStringLiteral("capture body already exists")),
                        existing);
    // NotFound is the expected answer for a new body; any other failure means the lookup itself
    // went wrong and goes back unchanged.
    if (lookup.code != Store::ErrorCode::NotFound)
        return lookup;
    // Starts at -1 so that a query that yields no row is caught by the id test below.
    qint64 id = -1;
    if (!m_fb.exec(QStringLiteral("SELECT NEXT VALUE FOR \"RRBody_seq\" FROM RDB$DATABASE"), {},
                   [&id](const QVariantList &row) {
                       id = row.at(0).toLongLong();
                       return false;
                   })
        || id < 0)
        return attachmentFailure(QStringLiteral("allocate body identifier"));
    // One reading serves both columns, so a new body has equal created and updated times.
    const qint64 stamp = now();
    if (!m_fb.exec(
            QStringLiteral(
                "INSERT INTO \"RRBody\" (\"ID\", \"CaptureId\", \"Direction\", "
                "\"RedirectIndex\",  \"Attempt\", \"Delivery\", \"State\",  \"ExpectedSize\", "
                "\"CapturedSize\", \"NextSequence\",  \"CreatedUtc\", \"UpdatedUtc\") VALUES "
                "(?, ?, ?, ?, ?, ?, 'open', ?, 0, 0, ?, ?)"),
            {id, key.captureId, int(key.direction), key.redirectIndex, key.attempt,
             nullable(delivery), nullable(expectedSize), stamp, stamp}))
        return attachmentFailure(QStringLiteral("insert logical body"));
    // The body is already inserted at this point, which lets linkCaptureRows see it when it looks
    // for the newest attempt. Its length is 0 as no data has been stored.
    const Store::Result linked = linkCaptureRows(id, key, 0);
    if (linked.code != Store::ErrorCode::Ok)
        return linked;
    Store::Result result;
    result.bodyId = id;
    return result;
}

// Newest means the highest attempt number, not the highest id or latest time. A segment without
// bodies still gives Ok, so callers must test found before using the other fields.
Store::Result BodyStoreQueries::selectLatestBody(const QString &captureId, int direction,
                                                 qint64 redirectIndex, LatestBody *latest)
{
    if (!latest || (direction != 0 && direction != 1))
        return failure(Store::ErrorCode::InvalidArgument,
                       QStringLiteral("latest body output and valid direction are required"));
    *latest = LatestBody();
    const bool ok = m_fb.exec(
        QStringLiteral("SELECT \"ID\", \"Attempt\", \"CapturedSize\" FROM \"RRBody\" "
                       "WHERE \"CaptureId\" = ? AND \"Direction\" = ? AND "
                       "\"RedirectIndex\" = ? ORDER BY \"Attempt\" DESC ROWS 1"),
        {captureId, direction, redirectIndex}, [latest](const QVariantList &row) {
            latest->found = true;
            latest->id = row.at(0).toLongLong();
            latest->attempt = row.at(1).toLongLong();
            latest->capturedSize = row.at(2).toLongLong();
            return false;
        });
    return ok ? Store::Result() : attachmentFailure(QStringLiteral("select latest RR body"));
}

// Matches on row and direction, so a row holds at most one link per direction through this path:
// linking body 41 where body 40 was replaces it.
Store::Result BodyStoreQueries::upsertLink(qint64 rowId, int direction, qint64 bodyId)
{
    if (!m_fb.exec(QStringLiteral("UPDATE OR INSERT INTO \"RRBodyLink\" (\"RequestResponseId\", "
                                  "\"Direction\", \"BodyId\") VALUES (?, ?, ?) MATCHING "
                                  "(\"RequestResponseId\", \"Direction\")"),
                   {rowId, direction, bodyId}))
        return attachmentFailure(QStringLiteral("link latest RR body"));
    return Store::Result();
}

// Table and column names cannot be bound as parameters, so they are put into the text quoted,
// while the values stay bound. The text has just two forms, one per direction, which keeps the
// number of prepared statements small.
Store::Result BodyStoreQueries::updateLinkedLength(qint64 rowId, int direction, qint64 length)
{
    if (!m_fb.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"ID\" = ?")
                       .arg(BodyStoreSchema::quote(QStringLiteral("RequestResponse")),
                            lengthColumn(direction)),
                   {length, rowId}))
        return attachmentFailure(QStringLiteral("update linked RR body length"));
    return Store::Result();
}

// Links the body to this row unless another row already holds it, in which case that row keeps it.
// With body 41 linked to row 3, a call for row 7 leaves row 3 alone and removes row 7's link to,
// say, body 40. BodyStoreLinker::moveLink is the one that takes a body away from its row.
Store::Result BodyStoreQueries::attachRow(qint64 rowId, int direction, qint64 bodyId)
{
    // Row ids are taken to be non-negative, so -1 left in place means that no row is linked to the
    // body.
    qint64 owner = -1;
    if (!m_fb.exec(QStringLiteral(
                       "SELECT \"RequestResponseId\" FROM \"RRBodyLink\" WHERE \"BodyId\" = ?"),
                   {bodyId}, [&owner](const QVariantList &row) {
                       owner = row.at(0).toLongLong();
                       return false;
                   }))
        return attachmentFailure(QStringLiteral("link latest RR body"));
    if (owner < 0 || owner == rowId)
        return upsertLink(rowId, direction, bodyId);
    // Another row of the segment shows this body already; this row finds it through
    // its capture metadata, so only a link of it to an older body has to go.
    if (!m_fb.exec(QStringLiteral("DELETE FROM \"RRBodyLink\" WHERE \"RequestResponseId\" = ? "
                                  "AND \"Direction\" = ? AND \"BodyId\" <> ?"),
                   {rowId, direction, bodyId}))
        return attachmentFailure(QStringLiteral("remove stale RR body link"));
    return Store::Result();
}

// Writes the length to every row of the segment and then links them. Does nothing and returns Ok
// when the schema lacks the needed parts.
Store::Result BodyStoreQueries::linkCaptureRows(qint64 bodyId, const Store::BodyKey &key,
                                                qint64 length)
{
    if (!linkingAvailable())
        return Store::Result();
    const int direction = int(key.direction);
    LatestBody latest;
    Store::Result result = selectLatestBody(key.captureId, direction, key.redirectIndex, &latest);
    // An older attempt must not overwrite what the rows show: once attempt 2 exists, a call for
    // attempt 1 ends here with Ok and changes nothing. A failed lookup leaves through the same
    // return with its error.
    if (result.code != Store::ErrorCode::Ok || !latest.found || latest.id != bodyId
        || latest.attempt != key.attempt)
        return result;
    if (!m_fb.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?")
                       .arg(BodyStoreSchema::quote(QStringLiteral("RequestResponse")),
                            lengthColumn(direction),
                            BodyStoreSchema::quote(QStringLiteral("Capture_Id")),
                            BodyStoreSchema::quote(QStringLiteral("Redirect_Index"))),
                   {length, key.captureId, key.redirectIndex}))
        return attachmentFailure(QStringLiteral("update RR capture-metadata body length"));
    return linkSegmentRows(bodyId, key);
}

Store::Result BodyStoreQueries::linkSegmentRows(qint64 bodyId, const Store::BodyKey &key)
{
    // The ids are collected first, so the fetch is over before attachRow starts to change links.
    QList<qint64> ids;
    if (!m_fb.exec(QStringLiteral("SELECT \"ID\" FROM \"RequestResponse\" WHERE "
                                  "\"Capture_Id\" = ? AND \"Redirect_Index\" = ? ORDER BY \"ID\""),
                   {key.captureId, key.redirectIndex}, [&ids](const QVariantList &row) {
                       ids.append(row.at(0).toLongLong());
                       return true;
                   }))
        return attachmentFailure(QStringLiteral("select RR rows for body link"));
    // Order matters when the body has no link yet: for rows 3 and 7, row 3 takes the link, and row
    // 7 then finds it owned and only loses a link to another body.
    for (const qint64 id : ids) {
        const Store::Result linked = attachRow(id, int(key.direction), bodyId);
        if (linked.code != Store::ErrorCode::Ok)
            return linked;
    }
    return Store::Result();
}

// Gives the highest numeric capture id found in either table, or 0 when there is none. Both
// lookups raise the same output value, so an id known only to RequestResponse still counts.
Store::Result BodyStoreQueries::lastCaptureId(quint64 *captureId)
{
    *captureId = 0;
    Store::Result result
        = lastCaptureIdOf(QStringLiteral("RRBody"), QStringLiteral("CaptureId"), captureId);
    if (result.code == Store::ErrorCode::Ok && m_caps.captureColumns)
        result = lastCaptureIdOf(QStringLiteral("RequestResponse"), QStringLiteral("Capture_Id"),
                                 captureId);
    return result;
}

// Compared as text, longest first: no cast can fail on a foreign id, and the
// engine's ids never start with 0.
Store::Result BodyStoreQueries::lastCaptureIdOf(const QString &table, const QString &column,
                                                quint64 *captureId)
{
    // The pattern must match the whole value, so ids with letters or a leading 0 are left out.
    // Sorting by length first puts \"10\" ahead of \"9\", which text order alone would reverse.
    const QString quoted = BodyStoreSchema::quote(column);
    const bool ok = m_fb.exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 SIMILAR TO '[1-9][0-9]*' ORDER BY "
                       "CHAR_LENGTH(%1) DESC, %1 DESC ROWS 1")
            .arg(quoted, BodyStoreSchema::quote(table)),
        {}, [captureId](const QVariantList &row) {
            bool number = false;
            const quint64 id = row.at(0).toString().toULongLong(&number);
            // Digits too large for quint64 fail the conversion and leave the value as it was.
            // Taking the maximum keeps the result of the earlier table when this one holds a
            // smaller id.
            if (number)
                *captureId = std::max(*captureId, id);
            return false;
        });
    return ok ? Store::Result()
              : attachmentFailure(QStringLiteral("select the last capture id of %1").arg(table));
}

/*
 * Ties RequestResponse rows to stored bodies, either one row to a body the caller has already
 * loaded or one row to the newest body of each direction. Both public paths check the row and then
 * change its link and its length column inside one transaction, so the two change together or not
 * at all. Part of the SQL sits in the queries object, which must work on the same attachment for
 * its statements to join the transaction opened here. The first failing step stops the later ones,
 * and its Result goes back to the caller.
 */
#include "bodystorelinker.h"

#include "database/bodystore/bodystoreattachment.h"
#include "database/bodystore/bodystorequeries.h"

#include <QVariant>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

namespace {

bool isOk(const Store::Result &result)
{
    return result.code == Code::Ok;
}

} // namespace

BodyStoreLinker::BodyStoreLinker(BodyStoreAttachment &attachment, BodyStoreQueries &queries)
    : m_fb(attachment), m_queries(queries)
{}

// Ends the transaction for both link methods. A failed commit turns the result into a failure, so
// it also reaches the rollback and no transaction stays open.
Store::Result BodyStoreLinker::commitOrRollback(Store::Result result, const QString &commitStep)
{
    // The failure is built before the rollback, because the attachment keeps only its last error
    // text and a failing rollback can replace it.
    if (isOk(result) && !m_fb.commit())
        result = m_queries.attachmentFailure(commitStep);
    if (!isOk(result))
        m_fb.rollback();
    else
        result.committed = true;
    return result;
}

Store::Result BodyStoreLinker::linkRow(qint64 rowId, const Store::BodyKey &key,
                                       const Store::BodyInfo &info)
{
    if (!m_queries.caps().rowTable)
        return BodyStoreQueries::failure(Code::NotFound,
                                         QStringLiteral("RequestResponse table is unavailable"));
    if (!m_queries.caps().linkTable)
        return BodyStoreQueries::failure(Code::DatabaseError,
                                         QStringLiteral("RR body link table is unavailable"));
    BodyStoreQueries::LatestBody latest;
    Store::Result result = m_queries.selectLatestBody(key.captureId, int(key.direction),
                                                      key.redirectIndex, &latest);
    if (!isOk(result))
        return result;
    // With attempts 1 and 2 stored under ids 40 and 41, id 40 is refused and 41 goes on. No
    // transaction is open yet, so returning here needs no rollback.
    if (!latest.found || latest.id != info.id)
        return BodyStoreQueries::failure(
            Code::Conflict, QStringLiteral("only the highest body attempt may be linked"));
    if (!m_fb.begin())
        return m_queries.attachmentFailure(QStringLiteral("begin body link"));
    result = checkRowForBody(rowId, key);
    if (isOk(result))
        result = moveLink(rowId, int(key.direction), info.id);
    if (isOk(result))
        result = m_queries.updateLinkedLength(rowId, int(key.direction), info.capturedSize);
    result = commitOrRollback(result, QStringLiteral("commit body link"));
    if (!isOk(result))
        return result;
    result.bodyId = info.id;
    result.nextSequence = info.nextSequence;
    result.capturedSize = info.capturedSize;
    result.committedSize = info.capturedSize;
    return result;
}

Store::Result BodyStoreLinker::checkRowForBody(qint64 rowId, const Store::BodyKey &key)
{
    // Without the capture columns the query can only ask whether the row exists, since naming a
    // missing column would make the statement fail.
    const bool capture = m_queries.caps().captureColumns;
    QVariantList found;
    const bool ok = m_fb.exec(
        capture ? QStringLiteral("SELECT \"Capture_Id\", \"Redirect_Index\" FROM "
                                 "\"RequestResponse\" WHERE \"ID\" = ?")
                : QStringLiteral("SELECT 1 FROM \"RequestResponse\" WHERE \"ID\" = ?"),
        {rowId}, [&found](const QVariantList &row) {
            found = row;
            return false;
        });
    if (!ok || found.isEmpty())
        return BodyStoreQueries::failure(Code::NotFound,
                                         QStringLiteral("RequestResponse row was not found"));
    // A row without a capture id may take any body. This return must stay ahead of the comparison:
    // the query without capture columns yields one value, so found.at(1) would be out of range.
    if (!capture || found.at(0).isNull())
        return Store::Result();
    // The null test is needed because a null Redirect_Index converts to 0 and would pass for
    // redirect index 0.
    if (found.at(0).toString() != key.captureId || found.at(1).isNull()
        || found.at(1).toLongLong() != key.redirectIndex)
        return BodyStoreQueries::failure(
            Code::Conflict,
            QStringLiteral("body and RequestResponse capture metadata do not match"));
    return Store::Result();
}

// An explicit link moves the body's one link to this row.
Store::Result BodyStoreLinker::moveLink(qint64 rowId, int direction, qint64 bodyId)
{
    // The upsert matches on row and direction, so it would not find the body's link under another
    // row. Moving body 41 from row 3 to row 7 first deletes row 3's link, then writes row 7's.
    if (!m_fb.exec(QStringLiteral("DELETE FROM \"RRBodyLink\" WHERE \"BodyId\" = ? AND "
                                  "\"RequestResponseId\" <> ?"),
                   {bodyId, rowId}))
        return m_queries.attachmentFailure(QStringLiteral("link latest RR body"));
    return m_queries.upsertLink(rowId, direction, bodyId);
}

Store::Result BodyStoreLinker::linkLatest(qint64 rowId, const QString &captureId,
                                          qint64 redirectIndex)
{
    if (!m_queries.normalizedValid() || !m_queries.linkingAvailable())
        return BodyStoreQueries::failure(
            Code::Unavailable, QStringLiteral("normalized RR body linking is unavailable"));
    if (!m_fb.begin())
        return m_queries.attachmentFailure(QStringLiteral("begin latest body link"));
    Store::Result summary;
    Store::Result result = checkRowCapture(rowId, captureId, redirectIndex);
    for (int direction = 0; direction < 2 && isOk(result); ++direction)
        result = linkLatestDirection(rowId, captureId, redirectIndex, direction, &summary);
    result = commitOrRollback(result, QStringLiteral("commit latest body links"));
    if (!isOk(result))
        return result;
    // commitOrRollback marked only result, which holds the last step's outcome, so the summary
    // needs its own mark.
    summary.committed = true;
    return summary;
}

// Stricter than checkRowForBody: a row with a null capture id or redirect index is refused here,
// not accepted.
Store::Result BodyStoreLinker::checkRowCapture(qint64 rowId, const QString &captureId,
                                               qint64 redirectIndex)
{
    QVariantList found;
    if (!m_fb.exec(QStringLiteral("SELECT \"Capture_Id\", \"Redirect_Index\" FROM "
                                  "\"RequestResponse\" WHERE \"ID\" = ?"),
                   {rowId}, [&found](const QVariantList &row) {
                       found = row;
                       return false;
                   }))
        return m_queries.attachmentFailure(QStringLiteral("select RequestResponse metadata"));
    if (found.isEmpty())
        return BodyStoreQueries::failure(Code::NotFound,
                                         QStringLiteral("RequestResponse row was not found"));
    if (found.at(0).isNull() || found.at(1).isNull() || found.at(0).toString() != captureId
        || found.at(1).toLongLong() != redirectIndex)
        return BodyStoreQueries::failure(
            Code::Conflict, QStringLiteral("RequestResponse capture metadata does not match"));
    return Store::Result();
}

Store::Result BodyStoreLinker::linkLatestDirection(qint64 rowId, const QString &captureId,
                                                   qint64 redirectIndex, int direction,
                                                   Store::Result *summary)
{
    BodyStoreQueries::LatestBody latest;
    Store::Result result
        = m_queries.selectLatestBody(captureId, direction, redirectIndex, &latest);
    if (!isOk(result))
        return result;
    if (latest.found) {
        // The link may stay with another row that already holds this body, but this row still gets
        // the body's length.
        result = m_queries.attachRow(rowId, direction, latest.id);
        if (isOk(result))
            result = m_queries.updateLinkedLength(rowId, direction, latest.capturedSize);
        if (isOk(result)) {
            // A later direction overwrites an earlier one: with request body 40 and response body
            // 41 the summary reports 41, and with only the request body it reports 40.
            summary->bodyId = latest.id;
            summary->capturedSize = latest.capturedSize;
            summary->committedSize = latest.capturedSize;
        }
        return result;
    }
    // No body exists for this direction, so whatever the row still links to is dropped. The
    // summary keeps what the other direction put there.
    if (!m_fb.exec(QStringLiteral("DELETE FROM \"RRBodyLink\" WHERE \"RequestResponseId\" = ? "
                                  "AND \"Direction\" = ?"),
                   {rowId, direction}))
        return m_queries.attachmentFailure(QStringLiteral("remove stale RR body link"));
    return Store::Result();
}

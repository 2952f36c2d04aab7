/*
 * Reads bodies back from two places: RRBodyChunk rows, whose length and SHA-256 are checked before
 * use, and the BLOB columns of RequestResponse, fetched in slices. A caller that starts from a
 * RequestResponse row runs resolveLinkedBody first; its normalized flag tells whether the key
 * names a stored body or the legacy methods apply. The stream methods push bytes into a consumer,
 * and previews and exports are consumers over those streams that differ in whether an early stop
 * counts as success. The random reads select just the chunks that overlap the wanted range. Chunk
 * rows come through the attachment, the other queries run on the QSqlDatabase, and failures travel
 * as Result codes.
 */
#include "bodystorereader.h"

#include "database/bodystore/bodystoreattachment.h"
#include "database/bodystore/bodydigest.h"
#include "database/bodystore/bodystorequeries.h"
#include "database/bodystore/bodystoreschema.h"
#include "foundation/checkedsavefile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

namespace {

bool isOk(const Store::Result &result)
{
    return result.code == Code::Ok;
}

// Row ids are bound as int, so resolveLinkedBody rejects anything above 2147483647 before the
// narrowing could turn it into another row's id.
const qint64 MaxRowId = std::numeric_limits<qint32>::max();
// The reach of selectOverlapping's lower bound. It must not be smaller than the longest chunk the
// table accepts, or a chunk that starts early and extends into the range would be missed.
const qint64 MaxStoredChunkBytes = 65536;

} // namespace

BodyStoreReader::BodyStoreReader(QSqlDatabase &db, BodyStoreAttachment &attachment,
                                 BodyStoreQueries &queries, const Store::Options &options)
    : m_db(db), m_fb(attachment), m_queries(queries), m_options(options)
{}

// Must run before the row is added to the stats, because the running totals double as the expected
// position: after chunks of 100 and 50 bytes the next row must have sequence 2 and offset 150.
// Numbering therefore starts at 0, and a gap, a duplicate or an overlap fails here.
Store::Result BodyStoreReader::checkChunk(const QVariantList &row, const StreamStats &stats)
{
    const QByteArray data = row.at(4).toByteArray();
    if (row.at(0).toLongLong() != stats.chunks || row.at(1).toLongLong() != stats.bytes)
        return BodyStoreQueries::failure(
            Code::IntegrityError, QStringLiteral("body chunk order or offset is not contiguous"));
    if (row.at(2).toLongLong() != data.size())
        return BodyStoreQueries::failure(
            Code::IntegrityError, QStringLiteral("body chunk length does not match its BLOB"));
    // The stored hex is lowered first, so the letter case in which a digest was saved does not
    // matter.
    if (BodyDigest::hex(data) != row.at(3).toString().toLower().toLatin1())
        return BodyStoreQueries::failure(Code::IntegrityError,
                                         QStringLiteral("body chunk SHA-256 mismatch"));
    return Store::Result();
}

// A failure of the cursor before any row is the query's; after rows, the fetch's.
Store::Result BodyStoreReader::streamChunks(qint64 bodyId, const Store::ChunkConsumer &consumer,
                                            qint64 maxChunks, StreamStats *stats)
{
    *stats = StreamStats();
    BodyDigest digest;
    Store::Result result;
    bool fetched = false;
    // The handler's return value steers the cursor: false ends the scan. A check that fails inside
    // it is kept in result, which takes precedence over the return value of exec below.
    const bool ok = m_fb.exec(
        QStringLiteral("SELECT \"SequenceNo\", \"ByteOffset\", \"ByteLength\", "
                       "\"ChunkSHA256\", \"Data\" FROM \"RRBodyChunk\" WHERE "
                       "\"BodyId\" = ? ORDER BY \"SequenceNo\""),
        {bodyId}, [&](const QVariantList &row) {
            fetched = true;
            // A negative maxChunks means no cap. With a cap of 3 the fourth row ends the scan
            // unchecked and undelivered, and stopped stays false because the consumer did not ask
            // for the end.
            if (maxChunks >= 0 && stats->chunks >= maxChunks)
                return false;
            result = checkChunk(row, *stats);
            if (!isOk(result))
                return false;
            const QByteArray data = row.at(4).toByteArray();
            digest.addData(data);
            // The counters are passed before they advance, so the consumer sees this chunk's own
            // sequence number and start offset. An absent consumer counts as willing to go on,
            // which gives a pure verification run.
            const bool goOn = !consumer || consumer(stats->chunks, stats->bytes, data);
            // A chunk counts even if the consumer stops on it: stopping at a first chunk of 100
            // bytes leaves chunks at 1 and bytes at 100.
            stats->chunks += 1;
            stats->bytes += data.size();
            stats->stopped = !goOn;
            return goOn;
        });
    // Covers the chunks that were visited, so it equals the whole body's digest only after a
    // complete run.
    stats->digestHex = digest.hexResult();
    if (!ok && isOk(result))
        return m_queries.attachmentFailure(fetched ? QStringLiteral("read body chunks")
                                                   : QStringLiteral("stream body chunks"));
    return result;
}

// Totals and the whole-body digest can be compared only after the last chunk, so the consumer may
// already hold all the bytes when IntegrityError comes back. Callers must not treat delivered data
// as final before the result is Ok.
Store::Result BodyStoreReader::streamNormalized(const Store::BodyInfo &info,
                                                const Store::ChunkConsumer &consumer,
                                                bool stopAllowed)
{
    if (!consumer)
        return BodyStoreQueries::failure(Code::InvalidArgument,
                                         QStringLiteral("chunk consumer is required"));
    StreamStats stats;
    // For a body in the StorageError state, rows beyond the recorded nextSequence are left out:
    // with nextSequence 3 and four rows, three are read. In other states a surplus row is read too
    // and makes the totals below differ.
    const qint64 maxChunks = info.state == Store::State::StorageError ? info.nextSequence : -1;
    Store::Result result = streamChunks(info.id, consumer, maxChunks, &stats);
    if (!isOk(result))
        return result;
    result.bodyId = info.id;
    // After an early stop the totals and the body digest are not compared, since they describe the
    // whole body; the chunks already delivered were still verified one by one.
    if (stats.stopped) {
        if (!stopAllowed)
            return BodyStoreQueries::failure(
                Code::Cancelled, QStringLiteral("body stream was cancelled by its consumer"));
        // For a partial read, sequence and captured size describe what was delivered, while
        // committedSize keeps the size recorded for the whole body.
        result.nextSequence = stats.chunks;
        result.capturedSize = stats.bytes;
        result.committedSize = info.capturedSize;
        return result;
    }
    if (stats.bytes != info.capturedSize || stats.chunks != info.nextSequence)
        return BodyStoreQueries::failure(
            Code::IntegrityError,
            QStringLiteral("logical body metadata does not match its chunks"));
    // An empty sha256 in the metadata skips this comparison; the per-chunk digests and the totals
    // have been checked by then.
    if (!info.sha256.isEmpty() && info.sha256.toLower() != stats.digestHex)
        return BodyStoreQueries::failure(
            Code::IntegrityError,
            QStringLiteral("logical body SHA-256 does not match its chunks"));
    result.nextSequence = info.nextSequence;
    result.capturedSize = info.capturedSize;
    result.committedSize = info.capturedSize;
    return result;
}

// SUBSTRING counts from 1 while taken counts from 0, hence the added one. For a BLOB of 100000
// bytes and slices of 65536, the second call reads 34464 bytes from position 65537.
Store::Result BodyStoreReader::readLegacySlice(const LinkedBody &linked, qint64 taken,
                                               qint64 sliceLength, QByteArray *bytes)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT SUBSTRING(%1 FROM %2 FOR %3) FROM %4 WHERE \"ID\" = ?")
                  .arg(BodyStoreQueries::dataColumn(int(linked.key.direction)))
                  .arg(taken + 1)
                  .arg(std::min(linked.blobLength - taken, sliceLength))
                  .arg(BodyStoreSchema::quote(QStringLiteral("RequestResponse"))));
    q.addBindValue(int(linked.requestResponseId));
    // A row that has disappeared since it was resolved makes next() false and is reported as a
    // database failure, not as NotFound.
    if (!q.exec() || !q.next())
        return BodyStoreQueries::dbFailure(QStringLiteral("stream legacy body BLOB"), q);
    *bytes = q.value(0).toByteArray();
    // An empty slice has to be an error: streamLegacy advances by the slice size, so it would
    // otherwise ask for the same position forever.
    if (bytes->isEmpty())
        return BodyStoreQueries::failure(
            Code::IntegrityError,
            QStringLiteral("legacy body BLOB ended before its stored length"));
    return Store::Result();
}

// Relies on the blobLength found by resolveLinkedBody and does not measure the BLOB again. A
// length of 0 skips the loop, so the consumer is not called and the result is Ok. There is no
// digest for these bodies.
Store::Result BodyStoreReader::streamLegacy(const LinkedBody &linked,
                                            const Store::ChunkConsumer &consumer, bool stopAllowed)
{
    if (!consumer)
        return BodyStoreQueries::failure(Code::InvalidArgument,
                                         QStringLiteral("chunk consumer is required"));
    // A larger maxChunkBytes does not raise the slice above 65536 bytes; a smaller one lowers it.
    const qint64 sliceLength = std::min<qint64>(m_options.maxChunkBytes, 65536);
    qint64 taken = 0;
    qint64 slices = 0;
    Store::Result result;
    result.committedSize = linked.blobLength;
    while (taken < linked.blobLength) {
        QByteArray bytes;
        const Store::Result slice = readLegacySlice(linked, taken, sliceLength, &bytes);
        if (!isOk(slice))
            return slice;
        if (!consumer(slices, taken, bytes)) {
            if (!stopAllowed)
                return BodyStoreQueries::failure(
                    Code::Cancelled,
                    QStringLiteral("legacy body stream was cancelled by its consumer"));
            result.nextSequence = slices;
            result.capturedSize = taken;
            return result;
        }
        slices += 1;
        taken += bytes.size();
    }
    result.nextSequence = slices;
    result.capturedSize = stopAllowed ? taken : linked.blobLength;
    return result;
}

// Measures the BLOB with OCTET_LENGTH instead of fetching it, so resolving a row stays cheap for
// large bodies. It fills the row's own facts only; the resolve methods below decide which body
// they mean.
Store::Result BodyStoreReader::selectLinkedRow(qint64 rowId, int direction, LinkedBody *out)
{
    const bool capture = m_queries.caps().captureColumns;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Without the capture columns, typed NULLs take their places, so the value positions read
    // below are the same for both schemas.
    q.prepare(QStringLiteral("SELECT %1, OCTET_LENGTH(%2), %3, %4 FROM %5 WHERE \"ID\" = ?")
                  .arg(BodyStoreQueries::lengthColumn(direction),
                       BodyStoreQueries::dataColumn(direction),
                       capture ? BodyStoreSchema::quote(QStringLiteral("Capture_Id"))
                               : QStringLiteral("CAST(NULL AS VARCHAR(128))"),
                       capture ? BodyStoreSchema::quote(QStringLiteral("Redirect_Index"))
                               : QStringLiteral("CAST(NULL AS BIGINT)"),
                       BodyStoreSchema::quote(QStringLiteral("RequestResponse"))));
    q.addBindValue(int(rowId));
    if (!q.exec())
        return BodyStoreQueries::dbFailure(QStringLiteral("select linked body"), q);
    if (!q.next())
        return BodyStoreQueries::failure(Code::NotFound,
                                         QStringLiteral("RequestResponse row was not found"));
    out->requestResponseId = rowId;
    out->key.direction = static_cast<Store::Direction>(direction);
    // NULL and 0 are kept apart because checkLegacyLengths treats a missing length as unknown and
    // a stored 0 as a claim to be checked.
    out->hasStoredLength = !q.value(0).isNull();
    out->storedLength = q.value(0).toLongLong();
    out->hasBlob = !q.value(1).isNull();
    out->blobLength = out->hasBlob ? q.value(1).toLongLong() : 0;
    out->key.captureId = q.value(2).toString();
    // The -1 stands for a NULL index and makes resolveFromCapture pass the row by.
    out->key.redirectIndex = q.value(3).isNull() ? -1 : q.value(3).toLongLong();
    return Store::Result();
}

// Picks the highest attempt for the row's capture id, direction and redirect index: with attempts
// 0, 1 and 2 stored, it takes 2. Finding none is not an error; resolved stays false and
// resolveLinkedBody goes on to the link table.
Store::Result BodyStoreReader::resolveFromCapture(LinkedBody *out, bool *resolved)
{
    if (out->key.captureId.isEmpty() || out->key.redirectIndex < 0)
        return Store::Result();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Attempt\" FROM \"RRBody\" WHERE \"CaptureId\" = ? AND "
                             "\"Direction\" = ? AND \"RedirectIndex\" = ? ORDER BY \"Attempt\" "
                             "DESC ROWS 1"));
    q.addBindValue(out->key.captureId);
    q.addBindValue(int(out->key.direction));
    q.addBindValue(out->key.redirectIndex);
    if (!q.exec())
        return BodyStoreQueries::dbFailure(QStringLiteral("resolve body from RR capture metadata"),
                                           q);
    if (q.next()) {
        out->key.attempt = q.value(0).toLongLong();
        out->normalized = true;
        *resolved = true;
    }
    return Store::Result();
}

// The fallback when the capture columns led to no body. A missing link table or link row leaves
// resolved false, so the row is then judged as a legacy one.
Store::Result BodyStoreReader::resolveFromLink(LinkedBody *out, bool *resolved)
{
    if (!m_queries.caps().linkTable)
        return Store::Result();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT b.\"CaptureId\", b.\"Direction\", b.\"RedirectIndex\", "
                             "b.\"Attempt\" FROM \"RRBodyLink\" l JOIN \"RRBody\" b ON b.\"ID\" = "
                             "l.\"BodyId\" WHERE l.\"RequestResponseId\" = ? AND "
                             "l.\"Direction\" = ?"));
    q.addBindValue(int(out->requestResponseId));
    q.addBindValue(int(out->key.direction));
    if (!q.exec())
        return BodyStoreQueries::dbFailure(QStringLiteral("select normalized body link"), q);
    if (!q.next())
        return Store::Result();
    const QString captureId = q.value(0).toString();
    const qint64 redirectIndex = q.value(2).toLongLong();
    // The body's direction must match the one asked for. If the row has a capture id of its own,
    // id and redirect index must agree as well: a row of capture 7, redirect 0, linked to a body
    // of redirect 1 is refused. A row without a capture id accepts what the link says.
    const bool accepted
        = q.value(1).toInt() == int(out->key.direction)
          && (out->key.captureId.isEmpty()
              || (captureId == out->key.captureId && redirectIndex == out->key.redirectIndex));
    if (!accepted)
        return BodyStoreQueries::failure(Code::IntegrityError,
                                         QStringLiteral("RR body link metadata is inconsistent"));
    // The key takes over the body's own values, so it names exactly one attempt even if the row
    // had no capture data.
    out->key.captureId = captureId;
    out->key.redirectIndex = redirectIndex;
    out->key.attempt = q.value(3).toLongLong();
    out->normalized = true;
    *resolved = true;
    return Store::Result();
}

// Reached only when no normalized body was found. An unknown length passes with or without a BLOB,
// and a stored 0 with a NULL BLOB is an empty body; a stored 5 with a NULL BLOB, or with a BLOB of
// 4 bytes, is an integrity error.
Store::Result BodyStoreReader::checkLegacyLengths(LinkedBody *out)
{
    if (out->hasStoredLength && out->storedLength < 0)
        return BodyStoreQueries::failure(
            Code::IntegrityError, QStringLiteral("legacy body has a negative stored length"));
    if (!out->hasBlob) {
        if (out->hasStoredLength && out->storedLength != 0)
            return BodyStoreQueries::failure(
                Code::IntegrityError,
                QStringLiteral("legacy body length is %1 but its BLOB is NULL")
                    .arg(out->storedLength));
        out->blobLength = 0;
    } else if (out->hasStoredLength && out->storedLength != out->blobLength) {
        return BodyStoreQueries::failure(
            Code::IntegrityError,
            QStringLiteral("legacy body length mismatch: metadata %1, BLOB %2")
                .arg(out->storedLength)
                .arg(out->blobLength));
    }
    out->normalized = false;
    return Store::Result();
}

Store::Result BodyStoreReader::resolveLinkedBody(qint64 rowId, Store::Direction direction,
                                                 LinkedBody *out)
{
    const int dir = int(direction);
    // An enum can hold other values after a cast, and the direction goes on to choose column
    // names, so it is checked before any SQL is built.
    if (dir != 0 && dir != 1)
        return BodyStoreQueries::failure(
            Code::InvalidArgument, QStringLiteral("body direction must be request or response"));
    if (rowId < 0 || rowId > MaxRowId)
        return BodyStoreQueries::failure(
            Code::InvalidArgument,
            QStringLiteral("request-response ID is outside the legacy INTEGER range"));
    if (!out)
        return BodyStoreQueries::failure(Code::InvalidArgument,
                                         QStringLiteral("linked body output is required"));
    if (!m_queries.caps().rowTable)
        return BodyStoreQueries::failure(Code::NotFound,
                                         QStringLiteral("RequestResponse table is unavailable"));
    *out = LinkedBody();
    // The order sets the precedence: the row itself, then its capture metadata, then its link, and
    // last its own BLOB. Without a valid normalized schema both middle steps are skipped. An
    // inconsistent link ends the search with its error and does not fall back to the BLOB.
    Store::Result result = selectLinkedRow(rowId, dir, out);
    bool resolved = false;
    if (isOk(result) && m_queries.normalizedValid())
        result = resolveFromCapture(out, &resolved);
    if (isOk(result) && !resolved && m_queries.normalizedValid())
        result = resolveFromLink(out, &resolved);
    if (!isOk(result) || resolved)
        return result;
    return checkLegacyLengths(out);
}

// Assigns through the base pointer, so only the Result part of a read or preview result is
// replaced and the fields added by the derived type keep their values. Ids and sizes set before
// the call are overwritten.
static void copyBase(Store::Result *target, const Store::Result &source)
{
    *target = source;
}

// The chunks overlapping [offset, end) in offset order, handed to the row handler. A chunk
// is at most 65536 bytes long (the table's check), so the first one starts within that
// distance and the index bounds the scan on both sides instead of sorting the body's
// earlier chunks.
bool BodyStoreReader::selectOverlapping(qint64 bodyId, qint64 offset, qint64 end,
                                        const std::function<bool(const QVariantList &)> &rows)
{
    // For the range from 100000 to 150000 the scan starts above 34464. The strict comparison loses
    // nothing, since a full chunk at 34464 ends at exactly 100000. The sum condition then drops
    // chunks that end at or before the offset.
    return m_fb.exec(QStringLiteral("SELECT \"SequenceNo\", \"ByteOffset\", \"ByteLength\", "
                                    "\"ChunkSHA256\", \"Data\" FROM \"RRBodyChunk\" WHERE "
                                    "\"BodyId\" = ? AND \"ByteOffset\" > ? AND \"ByteOffset\" < ? "
                                    "AND (\"ByteOffset\" + \"ByteLength\") > ? ORDER BY "
                                    "\"BodyId\", \"ByteOffset\""),
                     {bodyId, offset - MaxStoredChunkBytes, end, offset}, rows);
}

// The row's bytes, once its length and digest checked out.
Store::Result BodyStoreReader::verifiedData(const QVariantList &row, QByteArray *blob)
{
    *blob = row.at(4).toByteArray();
    // The output is filled before this test, so a caller must ignore it on failure. Unlike
    // checkChunk, this says nothing about the chunk's position, which collectRange checks itself.
    if (row.at(2).toLongLong() != blob->size()
        || BodyDigest::hex(*blob) != row.at(3).toString().toLower().toLatin1())
        return BodyStoreQueries::failure(
            Code::IntegrityError,
            QStringLiteral("body chunk failed length or SHA-256 validation"));
    return Store::Result();
}

// The one chunk holding the offset, after its length and digest checked out.
Store::Result BodyStoreReader::fetchVerifiedChunk(qint64 bodyId, qint64 offset,
                                                  qint64 *chunkOffset, QByteArray *blob)
{
    QVariantList found;
    // A range of one byte finds the chunk around the offset. The row is copied out because it is
    // used after the scan, and the test relies on exec still returning true when the handler ends
    // the scan.
    if (!selectOverlapping(bodyId, offset, offset + 1, [&found](const QVariantList &row) {
            found = row;
            return false;
        }))
        return m_queries.attachmentFailure(QStringLiteral("read body chunk"));
    // startRead has already ruled out offsets at or past the captured size, so a missing chunk
    // means damaged data and not the end of the body.
    if (found.isEmpty())
        return BodyStoreQueries::failure(
            Code::IntegrityError, QStringLiteral("no body chunk contains the requested offset"));
    *chunkOffset = found.at(1).toLongLong();
    return verifiedData(found, blob);
}

// The verified bytes of [offset, end) gathered from consecutive chunks.
Store::Result BodyStoreReader::collectRange(qint64 bodyId, qint64 offset, qint64 end,
                                            QByteArray *data)
{
    Store::Result result;
    data->reserve(end - offset);
    // position is the next byte wanted and sequence the last chunk used, with -1 before the first
    // one.
    qint64 position = offset;
    qint64 sequence = -1;
    const bool ok = selectOverlapping(bodyId, offset, end, [&](const QVariantList &row) {
        if (position >= end)
            return false;
        const qint64 chunkOffset = row.at(1).toLongLong();
        // The first chunk may begin before the offset; each later one must start at position and
        // carry the next sequence number, so a hole inside the range cannot go unnoticed.
        const bool contiguous = sequence < 0 ? chunkOffset <= offset
                                             : chunkOffset == position
                                                   && row.at(0).toLongLong() == sequence + 1;
        QByteArray blob;
        result = contiguous ? verifiedData(row, &blob)
                            : BodyStoreQueries::failure(
                                Code::IntegrityError,
                                QStringLiteral("body chunk order or offset is not contiguous"));
        if (!isOk(result))
            return false;
        // With chunks of 100 bytes and the range from 50 to 250, this takes 50 bytes from index 50
        // of the first chunk, 100 from the second and 50 from the start of the third.
        const qint64 taken = std::min<qint64>(chunkOffset + blob.size(), end) - position;
        data->append(blob.constData() + (position - chunkOffset), taken);
        position += taken;
        sequence = row.at(0).toLongLong();
        return true;
    });
    // Tested before ok, so that a failed chunk check is reported under its own message.
    if (!isOk(result))
        return result;
    if (!ok)
        return m_queries.attachmentFailure(QStringLiteral("read body chunks"));
    // Catches a missing tail, and also a range for which no row came back at all.
    if (position < end)
        return BodyStoreQueries::failure(
            Code::IntegrityError, QStringLiteral("body chunks end before the captured size"));
    return result;
}

// Fills the parts every read answers; false when there is nothing to read there.
bool BodyStoreReader::startRead(const Store::BodyInfo &info, qint64 offset,
                                Store::ReadChunkResult *result)
{
    result->info = info;
    result->offset = offset;
    result->bodyId = info.id;
    result->nextSequence = info.nextSequence;
    result->capturedSize = info.capturedSize;
    result->committedSize = info.capturedSize;
    // Reading exactly at the captured size succeeds with no data. While the body is open this is
    // not its end, so a reader may come back with the same offset later.
    if (offset == info.capturedSize) {
        result->endOfBody = info.state != Store::State::Open;
        return false;
    }
    if (offset > info.capturedSize) {
        copyBase(result, BodyStoreQueries::failure(
                             Code::OffsetMismatch,
                             QStringLiteral("read offset exceeds captured body size")));
        return false;
    }
    return true;
}

// Returns bytes from a single chunk, so the answer may be shorter than maxBytes before the end; a
// caller advances by data.size() and asks again. The whole chunk is loaded even for a few bytes,
// because the digest covers all of it.
Store::ReadChunkResult BodyStoreReader::readChunk(const Store::BodyInfo &info, qint64 offset,
                                                  qint64 maxBytes)
{
    Store::ReadChunkResult result;
    if (!startRead(info, offset, &result))
        return result;
    qint64 chunkOffset = 0;
    QByteArray blob;
    const Store::Result fetched = fetchVerifiedChunk(info.id, offset, &chunkOffset, &blob);
    if (!isOk(fetched)) {
        copyBase(&result, fetched);
        return result;
    }
    const qint64 chunkLength = blob.size();
    // For a chunk of 50 bytes at offset 100, a read at 120 can return at most 30 bytes, taken from
    // index 20.
    const qint64 length
        = std::min({maxBytes, m_options.maxChunkBytes, chunkOffset + chunkLength - offset});
    result.data = blob.mid(offset - chunkOffset, length);
    result.endOfBody = offset + result.data.size() >= info.capturedSize
                       && info.state != Store::State::Open;
    return result;
}

// Crosses chunk borders, and is limited by MaxRangeBytes where readChunk is limited by
// maxChunkBytes.
Store::ReadChunkResult BodyStoreReader::readRange(const Store::BodyInfo &info, qint64 offset,
                                                  qint64 maxBytes)
{
    Store::ReadChunkResult result;
    if (!startRead(info, offset, &result))
        return result;
    const qint64 end
        = offset + std::min({maxBytes, Store::MaxRangeBytes, info.capturedSize - offset});
    const Store::Result collected = collectRange(info.id, offset, end, &result.data);
    if (!isOk(collected)) {
        copyBase(&result, collected);
        // Chunks gathered before the failure are dropped, so a failed range read carries no
        // partial data.
        result.data.clear();
        return result;
    }
    result.endOfBody = end == info.capturedSize && info.state != Store::State::Open;
    return result;
}

Store::PreviewResult BodyStoreReader::previewNormalized(const Store::BodyInfo &info, qint64 limit)
{
    Store::PreviewResult result;
    result.info = info;
    // A negative limit asks for the configured one; the second test catches a configured limit
    // that is negative itself.
    if (limit < 0)
        limit = m_options.previewLimitBytes;
    if (limit < 0) {
        copyBase(&result,
                 BodyStoreQueries::failure(Code::InvalidArgument,
                                           QStringLiteral("preview limit must be non-negative")));
        return result;
    }
    // Answered from the metadata alone, without reading or verifying a chunk.
    if (limit == 0) {
        result.truncated = info.capturedSize > 0;
        result.bodyId = info.id;
        result.capturedSize = info.capturedSize;
        result.committedSize = info.capturedSize;
        return result;
    }
    QByteArray collected;
    // Stops as soon as the limit is reached, so the room left is positive on each call. With a
    // limit of 100 and chunks of 60 bytes it takes 60, then 40, and stops.
    const auto consumer = [&collected, limit](qint64, qint64, QByteArrayView data) {
        collected.append(data.first(std::min<qint64>(data.size(), limit - collected.size())));
        return collected.size() < limit;
    };
    copyBase(&result, streamNormalized(info, consumer, true));
    result.data = collected;
    // Compared by size and not by whether the stream stopped: a body of exactly 100 bytes under a
    // limit of 100 stops the stream but is not truncated. After a failure, data holds what was
    // gathered until then.
    result.truncated = collected.size() < info.capturedSize;
    return result;
}

Store::PreviewResult BodyStoreReader::previewLegacy(const LinkedBody &linked, qint64 limit)
{
    Store::PreviewResult result;
    if (limit < 0)
        limit = m_options.previewLimitBytes;
    QByteArray collected;
    const auto consumer = [&collected, limit](qint64, qint64, QByteArrayView data) {
        // A limit of 0 gets past the default above, so the first slice arrives here and is refused
        // without taking a byte.
        if (collected.size() >= limit)
            return false;
        collected.append(data.first(std::min<qint64>(data.size(), limit - collected.size())));
        return collected.size() < limit;
    };
    copyBase(&result, streamLegacy(linked, consumer, true));
    // Set after copyBase, which would overwrite it. There is no RRBody row behind this preview, so
    // bodyId is -1 and info.id carries the RequestResponse id, which must not be used to look up a
    // stored body.
    result.bodyId = -1;
    result.legacy = true;
    result.info.id = linked.requestResponseId;
    result.info.direction = linked.key.direction;
    result.info.state = Store::State::Complete;
    result.info.expectedSize = linked.blobLength;
    result.info.capturedSize = linked.blobLength;
    result.data = collected;
    result.truncated = collected.size() < linked.blobLength;
    return result;
}

// Runs the given stream with a consumer that writes to the file, and commits only after the stream
// returned Ok. That order matters because the totals and the body digest are checked after the
// last byte has been written.
template <typename Stream>
Store::Result BodyStoreReader::exportTo(const QString &path, Stream &&stream)
{
    if (path.isEmpty())
        return BodyStoreQueries::failure(Code::InvalidArgument,
                                         QStringLiteral("export destination is empty"));
    CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return BodyStoreQueries::failure(Code::StorageFailure, file.errorString());
    QString writeError;
    const auto consumer = [&file, &writeError](qint64, qint64, QByteArrayView data) {
        // A write may accept fewer bytes than offered: if 60 of 100 are taken, the loop offers the
        // other 40. A count of 0 is treated as an error, as the loop would not advance.
        while (!data.isEmpty()) {
            const qint64 written = file.write(data.data(), data.size());
            if (written <= 0) {
                writeError = file.errorString();
                return false;
            }
            data = data.sliced(written);
        }
        return true;
    };
    const Store::Result result = stream(consumer);
    if (result.code != Code::Ok) {
        file.cancelWriting();
        // A failed write stops the stream, which reports it as Cancelled; the saved message lets
        // the caller see the storage failure instead.
        return writeError.isEmpty() ? result
                                    : BodyStoreQueries::failure(Code::StorageFailure, writeError);
    }
    if (!file.commit())
        return BodyStoreQueries::failure(Code::StorageFailure, file.errorString());
    return result;
}

Store::Result BodyStoreReader::exportNormalized(const Store::BodyInfo &info, const QString &path)
{
    // Stopping is not allowed here, so a consumer that gives up on a write error yields a failure.
    // If it were allowed, exportTo would get Ok and commit a cut-off file.
    return exportTo(path, [this, &info](const Store::ChunkConsumer &consumer) {
        return streamNormalized(info, consumer, false);
    });
}

Store::Result BodyStoreReader::exportLegacy(const LinkedBody &linked, const QString &path)
{
    // Stopping is refused for the same reason as in exportNormalized; completeness rests on the
    // BLOB length alone.
    return exportTo(path, [this, &linked](const Store::ChunkConsumer &consumer) {
        return streamLegacy(linked, consumer, false);
    });
}

/*
 * Groups the chunks of one or more bodies into a single database transaction, so that not every
 * chunk costs a commit. The caller opens the batch, enters a body, writes its chunks, and commits,
 * with full telling when the limits are reached. A failed write or commit discards the whole
 * batch, and every body entered in it that is still open is then marked storage-error in a second
 * transaction.
 */
#include "bodychunkbatch.h"

#include "database/bodystore/bodystoreattachment.h"
#include "database/bodystore/bodydigest.h"
#include "database/bodystore/bodystorequeries.h"
#include "database/bodystore/bodystoreschema.h"

#include <QVariant>

#include <limits>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

BodyChunkBatch::BodyChunkBatch(BodyStoreAttachment &attachment) : m_fb(attachment) {}

// Resets only the memory of the batch and leaves the transaction alone, so a commit or rollback
// must come first.
void BodyChunkBatch::clear()
{
    m_open = false;
    m_pendingBytes = 0;
    m_pendingChunks = 0;
    m_bodies.clear();
    m_committedAtEntry.clear();
}

Store::Result BodyChunkBatch::open()
{
    // Opening an open batch succeeds and changes nothing, so callers can call this before each
    // chunk.
    if (m_open)
        return Store::Result();
    if (!m_fb.begin())
        return BodyStoreQueries::failure(
            Code::DatabaseError,
            BodyStoreSchema::failureText(QStringLiteral("begin body chunk batch"),
                                         m_fb.lastError()));
    m_open = true;
    return Store::Result();
}

// Ends a transaction that was begun but got no chunk, so it does not stay open. A batch with
// pending chunks is left as it is.
void BodyChunkBatch::closeIfEmpty()
{
    if (!m_open || m_pendingChunks > 0)
        return;
    m_fb.rollback();
    clear();
}

void BodyChunkBatch::enter(qint64 bodyId, qint64 capturedSize)
{
    m_bodies.insert(bodyId);
    // Keeps the size from the first entry, which is the committed one. A body entered at 100 and
    // again at 164 after a 64-byte chunk stays at 100.
    if (!m_committedAtEntry.contains(bodyId))
        m_committedAtEntry.insert(bodyId, capturedSize);
}

bool BodyChunkBatch::full(const Store::Options &options) const
{
    // Either limit is enough, and reaching it counts: with batchMaxChunks 4 this turns true after
    // the fourth chunk.
    return m_pendingBytes >= options.batchMaxBytes || m_pendingChunks >= options.batchMaxChunks;
}

Store::Result BodyChunkBatch::write(qint64 bodyId, qint64 sequence, qint64 offset,
                                    const QByteArray &data)
{
    const qint64 maxValue = std::numeric_limits<qint64>::max();
    // Compares by subtracting from the maximum, because adding first could itself overflow.
    if (m_pendingChunks == maxValue || m_pendingBytes > maxValue - data.size())
        return fail(QStringLiteral("body chunk batch counters overflowed"));
    const Store::Result written = writeChunk(bodyId, sequence, offset, data);
    if (written.code != Code::Ok)
        return fail(written.message);
    // Counted only once both statements have succeeded; on failure the counters are reset by fail.
    m_pendingChunks += 1;
    m_pendingBytes += data.size();
    return Store::Result();
}

// The chunk row and the compare-and-set advance of its body, so that an append racing
// another change of the body is caught.
Store::Result BodyChunkBatch::writeChunk(qint64 bodyId, qint64 sequence, qint64 offset,
                                         const QByteArray &data)
{
    // offset and sequence are the body's state before this chunk. With offset 100, sequence 3 and
    // 50 bytes, the row covers 100 to 149 and the update below moves the body to size 150 and next
    // sequence 4.
    if (!m_fb.exec(QStringLiteral("INSERT INTO \"RRBodyChunk\" (\"BodyId\", \"SequenceNo\", "
                                  "\"ByteOffset\", \"ByteLength\",  \"ChunkSHA256\", \"Data\") "
                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                   {bodyId, sequence, offset, qint64(data.size()), BodyDigest::hex(data), data}))
        return BodyStoreQueries::failure(
            Code::StorageFailure,
            BodyStoreSchema::failureText(QStringLiteral("insert body chunk"), m_fb.lastError()));
    qint64 changed = 0;
    if (!m_fb.exec(QStringLiteral(
                       "UPDATE \"RRBody\" SET \"CapturedSize\" = ?, \"NextSequence\" = ?, "
                       "\"UpdatedUtc\" = ? WHERE \"ID\" = ? AND \"State\" = 'open' AND "
                       "\"CapturedSize\" = ? AND \"NextSequence\" = ?"),
                   {offset + data.size(), sequence + 1, BodyStoreQueries::now(), bodyId, offset,
                    sequence},
                   {}, &changed))
        return BodyStoreQueries::failure(
            Code::StorageFailure,
            BodyStoreSchema::failureText(QStringLiteral("advance logical body"), m_fb.lastError()));
    // Zero changed rows means the body is no longer open or its size or sequence has moved. The
    // chunk row already inserted is undone when write passes this failure to fail.
    if (changed != 1)
        return BodyStoreQueries::failure(
            Code::StorageFailure, QStringLiteral("logical body changed while appending a chunk"));
    return Store::Result();
}

Store::Result BodyChunkBatch::commit()
{
    // With nothing open this succeeds but does not set committed, so callers can tell whether a
    // transaction really ended.
    if (!m_open)
        return Store::Result();
    if (!m_fb.commit())
        return fail(BodyStoreSchema::failureText(QStringLiteral("commit body chunk batch"),
                                                 m_fb.lastError()));
    clear();
    Store::Result result;
    result.committed = true;
    return result;
}

// The order is essential. The rollback comes first, so the error marks are not undone along with
// the chunks, and the body ids are copied before clear empties them.
Store::Result BodyChunkBatch::fail(const QString &message)
{
    m_fb.rollback();
    const QList<qint64> bodies = m_bodies.values();
    clear();
    const QString persistError
        = bodies.isEmpty() ? QString() : persistStorageErrors(bodies, message);
    // The original cause stays first in the message; trouble with saving the error state is
    // appended to it.
    QString text = message;
    if (!persistError.isEmpty())
        text += QStringLiteral("; unable to persist storage-error state: ") + persistError;
    return BodyStoreQueries::failure(Code::StorageFailure, text);
}

// Marks all the bodies or none, in a transaction of its own, and returns an empty string on
// success.
QString BodyChunkBatch::persistStorageErrors(const QList<qint64> &bodies, const QString &message)
{
    if (!m_fb.begin())
        return BodyStoreSchema::failureText(QStringLiteral("begin body storage error state"),
                                            m_fb.lastError());
    const qint64 now = BodyStoreQueries::now();
    // The State condition leaves bodies that are already finished or failed untouched, which is
    // not treated as an error.
    for (const qint64 id : bodies) {
        if (!m_fb.exec(QStringLiteral("UPDATE \"RRBody\" SET \"State\" = 'storage-error', "
                                      "\"ErrorText\" = ?, \"UpdatedUtc\" = ?, \"CompletedUtc\" = ? "
                                      "WHERE \"ID\" = ? AND \"State\" = 'open'"),
                       {message, now, now, id})) {
            // The text is built before the rollback, so it describes the failed update.
            const QString error = BodyStoreSchema::failureText(
                QStringLiteral("mark body storage error"), m_fb.lastError());
            m_fb.rollback();
            return error;
        }
    }
    if (m_fb.commit())
        return QString();
    const QString error = BodyStoreSchema::failureText(
        QStringLiteral("commit body storage error state"), m_fb.lastError());
    m_fb.rollback();
    return error;
}

/*
 * Stores several bodies in one transaction so that they share its commit. store() calls write()
 * for each item between a savepoint and its release or rollback, and falls back to storeAlone()
 * when the shared transaction breaks. Whether a body's rows are kept depends on the committed mark
 * from the finalizer, not on the result code, so a body stored with an error state is kept as
 * well.
 */
#include "bodygroupwriter.h"

#include "database/bodystore/bodychunkbatch.h"
#include "database/bodystore/bodyfinalizer.h"
#include "database/bodystore/bodystoreattachment.h"
#include "database/bodystore/bodystorequeries.h"

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

BodyGroupWriter::BodyGroupWriter(BodyStoreAttachment &attachment, BodyStoreQueries &queries,
                                 BodyChunkBatch &batch, BodyFinalizer &finalizer,
                                 const Store::Options &options)
    : m_fb(attachment)
    , m_queries(queries)
    , m_batch(batch)
    , m_finalizer(finalizer)
    , m_chunkBytes(options.maxChunkBytes)
{}

Store::Result BodyGroupWriter::write(const Item &item)
{
    const Store::WholeBody &body = *item.body;
    Store::Result result = m_queries.insertBody(body.key, body.expectedSize, body.delivery);
    const qint64 bodyId = result.bodyId;
    // With chunks of 4 bytes, a body of 10 is written at offsets 0, 4 and 8, the last chunk
    // holding 2 bytes. An empty body writes no chunk but is still finalized. The chunk size must
    // be above zero for the loop to advance.
    for (qint64 offset = 0, sequence = 0; result.code == Code::Ok && offset < body.data.size();
         offset += m_chunkBytes, ++sequence)
        result = m_batch.writeChunk(bodyId, sequence, offset, body.data.mid(offset, m_chunkBytes));
    if (result.code != Code::Ok)
        return result;
    return m_finalizer.finalize(body.key, body.state, body.expectedSize, item.expectedHex,
                                body.errorText);
}

Store::Result BodyGroupWriter::storeAlone(const Item &item)
{
    if (!m_fb.begin())
        return m_queries.attachmentFailure(QStringLiteral("begin body group"));
    Store::Result result = write(item);
    if (result.committed && m_fb.commit())
        return result;
    if (result.committed)
        result = m_queries.attachmentFailure(QStringLiteral("commit body group"));
    m_fb.rollback();
    return result;
}

bool BodyGroupWriter::savepoint(const char *statement)
{
    return m_fb.exec(QString::fromLatin1(statement), {});
}

QList<Store::Result> BodyGroupWriter::store(const QList<Item> &items)
{
    QList<Store::Result> results(items.size());
    QList<bool> failed(items.size(), false);
    bool sound = m_fb.begin();
    for (qsizetype i = 0; sound && i < items.size(); ++i) {
        sound = savepoint("SAVEPOINT \"BodyInGroup\"");
        if (!sound)
            break;
        results[i] = write(items.at(i));
        failed[i] = !results.at(i).committed;
        // ROLLBACK TO undoes the body's rows but leaves the transaction usable for the next item;
        // ONLY releases just this savepoint.
        sound = savepoint(failed.at(i) ? "ROLLBACK TO SAVEPOINT \"BodyInGroup\""
                                       : "RELEASE SAVEPOINT \"BodyInGroup\" ONLY");
    }
    if (sound && m_fb.commit())
        return results;
    // The group is lost as a whole: every body that did not fail by itself goes alone.
    m_fb.rollback();
    // Items the loop never reached have no failed flag either, so they are stored here for the
    // first time.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!failed.at(i))
            results[i] = storeAlone(items.at(i));
    return results;
}

/*
 * Serves body content by id, offset or RequestResponse row and keeps no read position between
 * calls: the caller passes a BodyInfo or a LinkedBody each time. A LinkedBody comes from
 * resolveLinkedBody and goes to the legacy methods when normalized is false; otherwise its key
 * identifies the stored body whose BodyInfo the other methods take.
 */
#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

class BodyStoreAttachment;
class BodyStoreQueries;
class QSaveFile;
class QSqlQuery;

// The verifying read side of the body store: chunk streams, random access,
// previews and exports of stored and legacy bodies.
// Thread: used only on the body-store worker thread that owns the connection.
class BodyStoreReader
{
public:
    using Store = RequestResponseBodyStore;

    // Reset at the start of streamChunks and kept up to date chunk by chunk, so after a failure it
    // describes the chunks before the bad one.
    struct StreamStats
    {
        qint64 bytes = 0;
        qint64 chunks = 0;
        // True only if the consumer returned false; reaching maxChunks leaves it false.
        bool stopped = false;
        QByteArray digestHex;
    };

    // Which body a RequestResponse row shows for one direction.
    struct LinkedBody
    {
        qint64 requestResponseId = -1;
        // The attempt is filled in only when a normalized body was found.
        Store::BodyKey key;
        bool normalized = false;
        // 0 for a NULL BLOB as well as for an empty one; hasBlob tells them apart.
        qint64 blobLength = 0;
        bool hasStoredLength = false;
        qint64 storedLength = 0;
        bool hasBlob = false;
    };

    // The database, attachment and queries are held by reference and must outlive the reader. The
    // options are copied, so later changes to the caller's object have no effect here.
    BodyStoreReader(QSqlDatabase &db, BodyStoreAttachment &attachment, BodyStoreQueries &queries,
                    const Store::Options &options);

    // Reads every chunk in order, verifying each, on the store's attachment (in its open
    // transaction, if any); consumer may be empty.
    Store::Result streamChunks(qint64 bodyId, const Store::ChunkConsumer &consumer,
                               qint64 maxChunks, StreamStats *stats);
    // info is compared with the chunks found, so it must be current: a chunk added after it was
    // loaded makes a full stream fail with IntegrityError.
    Store::Result streamNormalized(const Store::BodyInfo &info,
                                   const Store::ChunkConsumer &consumer, bool stopAllowed);
    Store::Result streamLegacy(const LinkedBody &linked, const Store::ChunkConsumer &consumer,
                               bool stopAllowed);
    Store::Result resolveLinkedBody(qint64 rowId, Store::Direction direction, LinkedBody *out);
    Store::ReadChunkResult readChunk(const Store::BodyInfo &info, qint64 offset, qint64 maxBytes);
    Store::ReadChunkResult readRange(const Store::BodyInfo &info, qint64 offset, qint64 maxBytes);
    Store::PreviewResult previewNormalized(const Store::BodyInfo &info, qint64 limit);
    Store::PreviewResult previewLegacy(const LinkedBody &linked, qint64 limit);
    Store::Result exportNormalized(const Store::BodyInfo &info, const QString &path);
    Store::Result exportLegacy(const LinkedBody &linked, const QString &path);

private:
    static Store::Result checkChunk(const QVariantList &row, const StreamStats &stats);
    // On false the result is already complete, either at the end of the captured bytes or with
    // OffsetMismatch, and the caller returns it as it is.
    static bool startRead(const Store::BodyInfo &info, qint64 offset,
                          Store::ReadChunkResult *result);
    bool selectOverlapping(qint64 bodyId, qint64 offset, qint64 end,
                           const std::function<bool(const QVariantList &)> &rows);
    static Store::Result verifiedData(const QVariantList &row, QByteArray *blob);
    Store::Result fetchVerifiedChunk(qint64 bodyId, qint64 offset, qint64 *chunkOffset,
                                     QByteArray *blob);
    Store::Result collectRange(qint64 bodyId, qint64 offset, qint64 end, QByteArray *data);
    Store::Result selectLinkedRow(qint64 rowId, int direction, LinkedBody *out);
    Store::Result resolveFromCapture(LinkedBody *out, bool *resolved);
    Store::Result resolveFromLink(LinkedBody *out, bool *resolved);
    static Store::Result checkLegacyLengths(LinkedBody *out);
    Store::Result readLegacySlice(const LinkedBody &linked, qint64 taken, qint64 sliceLength,
                                  QByteArray *bytes);
    // Defined in the source file, which is enough as long as the export methods there are its only
    // users.
    template <typename Stream>
    Store::Result exportTo(const QString &path, Stream &&stream);

    QSqlDatabase &m_db;
    BodyStoreAttachment &m_fb;
    BodyStoreQueries &m_queries;
    Store::Options m_options;
};

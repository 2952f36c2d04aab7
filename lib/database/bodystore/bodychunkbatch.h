#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class BodyStoreAttachment;

// The open transaction that collects appended chunks until it is committed. A batch
// that cannot be kept is rolled back whole and its bodies are marked "storage-error".
// Thread: used only on the body-store worker thread that owns the connection.
class BodyChunkBatch
{
public:
    using Store = RequestResponseBodyStore;

    explicit BodyChunkBatch(BodyStoreAttachment &attachment);

    bool isOpen() const { return m_open; }
    Store::Result open();
    // Rolls back a batch that holds no chunk yet.
    void closeIfEmpty();
    // Records the body's committed size when its first chunk of the batch arrives.
    void enter(qint64 bodyId, qint64 capturedSize);
    qint64 committedAtEntry(qint64 bodyId) const { return m_committedAtEntry.value(bodyId); }
    Store::Result write(qint64 bodyId, qint64 sequence, qint64 offset, const QByteArray &data);
    // Writes one chunk in the attachment's open transaction without touching the batch;
    // a failure is only reported, for the caller to roll back.
    Store::Result writeChunk(qint64 bodyId, qint64 sequence, qint64 offset,
                             const QByteArray &data);
    bool full(const Store::Options &options) const;
    Store::Result commit();
    Store::Result fail(const QString &message);

private:
    void clear();
    QString persistStorageErrors(const QList<qint64> &bodies, const QString &message);

    BodyStoreAttachment &m_fb;
    bool m_open = false;
    qint64 m_pendingBytes = 0;
    qint64 m_pendingChunks = 0;
    QSet<qint64> m_bodies;
    QHash<qint64, qint64> m_committedAtEntry;
};

#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QByteArray>
#include <QList>

class BodyChunkBatch;
class BodyFinalizer;
class BodyStoreAttachment;
class BodyStoreQueries;

// Stores whole bodies that were handed over together in one transaction. Each body runs
// the steps of its begin, appends and finish in their order inside a savepoint of its
// own, so that a body that fails is undone alone; if the shared commit fails, the others
// are stored again one transaction each. Nothing is reported committed before its commit.
// Thread: used only on the body-store worker thread that owns the attachment.
class BodyGroupWriter
{
public:
    using Store = RequestResponseBodyStore;

    // A body that passed the argument checks, with its expected digest as lower-case hex.
    struct Item
    {
        const Store::WholeBody *body = nullptr;
        QByteArray expectedHex;
    };

    BodyGroupWriter(BodyStoreAttachment &attachment, BodyStoreQueries &queries,
                    BodyChunkBatch &batch, BodyFinalizer &finalizer, const Store::Options &options);

    // One result per item, in order.
    QList<Store::Result> store(const QList<Item> &items);

private:
    // The body's rows in the open transaction; committed marks a result to keep.
    Store::Result write(const Item &item);
    Store::Result storeAlone(const Item &item);
    bool savepoint(const char *statement);

    BodyStoreAttachment &m_fb;
    BodyStoreQueries &m_queries;
    BodyChunkBatch &m_batch;
    BodyFinalizer &m_finalizer;
    qint64 m_chunkBytes;
};

#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QString>

class BodyStoreAttachment;
class BodyStoreQueries;

// Ties RequestResponse rows to the latest stored bodies of their capture segment.
// Thread: used only on the body-store worker thread that owns the connection.
class BodyStoreLinker
{
public:
    using Store = RequestResponseBodyStore;

    BodyStoreLinker(BodyStoreAttachment &attachment, BodyStoreQueries &queries);

    // Links one row to the loaded body, which must be the latest attempt.
    Store::Result linkRow(qint64 rowId, const Store::BodyKey &key, const Store::BodyInfo &info);
    // Links the row to the latest body of each direction of its segment.
    Store::Result linkLatest(qint64 rowId, const QString &captureId, qint64 redirectIndex);

private:
    Store::Result checkRowForBody(qint64 rowId, const Store::BodyKey &key);
    Store::Result checkRowCapture(qint64 rowId, const QString &captureId, qint64 redirectIndex);
    Store::Result linkLatestDirection(qint64 rowId, const QString &captureId, qint64 redirectIndex,
                                      int direction, Store::Result *summary);
    Store::Result moveLink(qint64 rowId, int direction, qint64 bodyId);
    Store::Result commitOrRollback(Store::Result result, const QString &commitStep);

    BodyStoreAttachment &m_fb;
    BodyStoreQueries &m_queries;
};

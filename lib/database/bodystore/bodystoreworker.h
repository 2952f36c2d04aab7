#pragma once

#include "database/bodystore/bodychunkbatch.h"
#include "database/bodystore/bodystoreattachment.h"
#include "database/bodystore/bodyfinalizer.h"
#include "database/bodystore/bodygroupwriter.h"
#include "database/bodystore/bodystorelinker.h"
#include "database/bodystore/bodystorequeries.h"
#include "database/bodystore/bodystorereader.h"
#include "database/bodystore/requestresponsebodystore.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QTimer;

// Runs every operation of one body store on the store's own thread, which owns
// the store's Firebird connections and the open chunk batch. The Qt connection makes
// and checks the schema and serves the other reads; the attachment runs the writes,
// links, chunk streams and everything inside their transactions.
// Thread: lives on and is used only from the "RequestResponseBodyStore" thread.
class BodyStoreWorker : public QObject
{
public:
    using Store = RequestResponseBodyStore;

    BodyStoreWorker(const QString &databaseName, const QString &userName, const QString &password,
                    const Store::Options &options);

    void initialize();
    void shutdown();
    bool isReady() const { return m_ready; }
    QString lastError() const { return m_lastError; }
    Store::Options options() const { return m_options; }

    Store::Result beginBody(const Store::BodyKey &key, qint64 expectedSize,
                            const QString &delivery);
    Store::Result appendChunk(const Store::BodyKey &key, qint64 sequence, qint64 offset,
                              const QByteArray &data);
    Store::Result finishBody(const Store::BodyKey &key, Store::State state, qint64 expectedSize,
                             const QByteArray &expectedSha256, const QString &errorText);
    Store::Result flush();
    // Nobody waits for it: a failure is logged.
    void writeRow(const Store::TrafficRow &row);
    QList<Store::Result> storeBodies(const QList<Store::WholeBody> &bodies);

    Store::BodyInfoResult bodyInfo(const Store::BodyKey &key);
    QList<Store::BodyInfoResult> bodyInfos(const QList<Store::BodyKey> &keys);
    Store::ReadChunkResult readChunk(const Store::BodyKey &key, qint64 offset, qint64 maxBytes);
    Store::ReadChunkResult readRange(const Store::BodyKey &key, qint64 offset, qint64 maxBytes);
    Store::PreviewResult previewBody(const Store::BodyKey &key, qint64 limit);
    Store::PreviewResult previewLinkedBody(qint64 rowId, Store::Direction direction, qint64 limit);
    Store::Result exportBody(const Store::BodyKey &key, const QString &path);
    Store::Result exportLinkedBody(qint64 rowId, Store::Direction direction, const QString &path);
    QList<Store::Result> exportBodies(const QList<Store::ExportRequest> &requests);
    Store::Result streamBody(const Store::BodyKey &key, const Store::ChunkConsumer &consumer);
    Store::Result streamLinkedBody(qint64 rowId, Store::Direction direction,
                                   const Store::ChunkConsumer &consumer);

    Store::Result linkRequestResponse(qint64 rowId, const Store::BodyKey &key);
    Store::Result linkLatestRequestResponseBodies(qint64 rowId, const QString &captureId,
                                                  qint64 redirectIndex);
    Store::CaptureIdResult lastCaptureId();

private:
    bool optionsValid() const;
    bool openConnection();
    bool openAttachment();
    void closeConnection();
    Store::Result unavailable() const;
    Store::Result validateKey(const Store::BodyKey &key, qint64 expectedSize) const;
    Store::Result checkBegin(const Store::BodyKey &key, qint64 expectedSize,
                             const QString &delivery) const;
    Store::Result checkFinish(const Store::BodyKey &key, Store::State state, qint64 expectedSize,
                              const QByteArray &expectedSha256, QByteArray *expectedHex) const;
    Store::Result prepareOperation();
    Store::Result loadBody(const Store::BodyKey &key, Store::BodyInfo *info);
    Store::Result recordError(const Store::Result &result);
    Store::Result checkAppend(const Store::BodyKey &key, qint64 sequence, qint64 offset,
                              const QByteArray &data) const;
    Store::Result loadForAppend(const Store::BodyKey &key, qint64 sequence, qint64 offset);
    Store::Result commitBatch();
    template <typename R, typename Normalized, typename Legacy>
    R linkedRead(qint64 rowId, Store::Direction direction, Normalized &&normalized,
                 Legacy &&legacy);
    template <typename R, typename Read>
    R keyedRead(const Store::BodyKey &key, Read &&read);
    template <typename Read>
    Store::ReadChunkResult offsetRead(const Store::BodyKey &key, qint64 offset, qint64 maxBytes,
                                      Read &&read);

    QString m_databaseName;
    QString m_userName;
    QString m_password;
    Store::Options m_options;
    QString m_connectionName;
    QSqlDatabase m_db;
    BodyStoreAttachment m_fb;
    QTimer *m_commitTimer = nullptr;
    QString m_lastError;
    bool m_ready = false;
    BodyStoreQueries m_queries;
    BodyChunkBatch m_batch;
    BodyStoreReader m_reader;
    BodyStoreLinker m_linker;
    BodyFinalizer m_finalizer;
    BodyGroupWriter m_group;
};

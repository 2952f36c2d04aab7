#pragma once

#include "norvalib_global.h"
#include "foundation/enums.h"
#include "database/norvaqsqldatabase.h"
#include "database/bodystore/requestresponsebodystore.h"
#include "database/tableacquisitionmeta.h"
#include "database/tablechainofcustody.h"
#include "database/tabledomain.h"
#include "database/tableevidence.h"
#include "database/tableevidencemeta.h"
#include "database/tablehistory.h"

#include <QDateTime>
#include <QEnableSharedFromThis>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QReadWriteLock>
#include <QThread>

#include <atomic>
#include <string>

class Acquisition;
class AcquisitionSchema;
class Case;
class Event;
class RequestResponse;
class EvidenceFile;
class SessionInfo;
class Storage;
class TableRequestResponse;

// The SQLite database of one acquisition (chain of custody, evidence index,
// domains, history, comments, metadata) and its captured-traffic table.
//
// Threads: created, used, closed and destroyed on the thread that called
// create(); the shared pointer's deleter moves destruction there. Only
// isReady(), lastError(), connectionName(), getTableRequestResponse() and the
// comment readers may be called from other threads.
class NORVALIB_EXPORT AcquisitionDatabase : public QEnableSharedFromThis<AcquisitionDatabase>
{
public:
    // Never null: a failed opening gives an object with isReady() false and
    // the reason in lastError(). storeMode 0: no captured-traffic store,
    // 1: connect to an existing store, other values: create it when missing.
    static QSharedPointer<AcquisitionDatabase> create(const QString &path,
                                                      const QString &acquisitionId,
                                                      const int &storeMode, bool readOnly);

    bool isReady() const;
    QString lastError() const;
    QString connectionName() const;
    // Not owned by the caller; null once closed.
    TableRequestResponse *getTableRequestResponse();
    // Refused (last error set) on any thread but the owner thread.
    void Close();

    // Recording. AddEvent writes the chain-of-custody row and the evidence row
    // of the event's file in one transaction: both rows or neither.
    bool AddEvent(Event *event, QSharedPointer<SessionInfo> session,
                  const QString &sourceAddress);
    void AddChainOfCustody(Event *event, const QString &sourceAddress);
    void AddEvidence(Event *event, QSharedPointer<SessionInfo> session);
    // Two transactions: a Domain row may remain without its History row.
    void AddHistory(Event *event);
    void AddEvidenceMeta(const QString &evidenceId, const QString &comment);
    // The recorder's duration of the acquisition's video, in milliseconds.
    void AddVideoDuration(QSharedPointer<SessionInfo> session, const quint32 &duration);
    bool AddCorrupted(const QString &acquisitionId, const QString &name);
    // Whether the engine applied the DNS-over-HTTPS mode asked for; the
    // acquisition's metadata rows must exist. False, logged, on failure.
    bool SetDnsOverHttpsApplied(const QString &acquisitionId, bool applied);
    // Remove the index rows of a transfer that failed; the chain of custody
    // and the files on disk stay.
    bool DiscardFailedDownloadEvidence(const QString &evidenceId);
    bool DiscardFailedVideoEvidence(const QString &evidenceId);
    // Remove the index rows of the page sources of a capture that was
    // stopped; the chain of custody stays.
    bool DiscardStoppedPageSources(const QString &evidenceId);
    // Remove every index row of an evidence given up before it was sealed;
    // refused for a sealed one. The chain of custody stays.
    bool DiscardAbandonedEvidence(const QString &evidenceId);
    // A new EvidenceFile owned by the caller, or null.
    EvidenceFile *EvidenceExist(EvidenceFile *file);
    QDateTime GetEventTimeStamp(const QString &chainOfCustodyId);
    QDateTime GetLastEventTimeStamp();
    // Read over a private read-only connection: any thread may call these.
    bool TryGetEvidenceComment(const QString &evidenceId, QString *comment,
                               QString *error) const;
    QString GetEvidenceComment(const QString &evidenceId);
    // Every address the browser loaded, once each, in the order first
    // loaded; empty, with a warning, when the file cannot be read.
    QStringList visitedPages() const;

    // Fills the acquisition's metadata map and writes it into its
    // AcquisitionMeta rows; the number of rows updated, 0 when there is none.
    int CollectMeta(QSharedPointer<SessionInfo> session, QSharedPointer<Storage> storage,
                    Acquisition *acquisition, const QString &captureFile,
                    const QString &analyserPath, const QString &proxyAddress);

    // Loading: one Acquisition per acquisition id, or one corrupted placeholder.
    void GetAcquisitions(Case *owner, QSharedPointer<Storage> storage, const bool &forManager,
                         bool loadEvidence);
    void GetAcquisitions(Case *owner, QSharedPointer<Storage> storage, const bool &forManager);
    void GetEvidences(Acquisition *acquisition, QSharedPointer<Storage> storage);
    bool TryGetEvidences4Manager(Acquisition *acquisition, QSharedPointer<Storage> storage);
    void GetEvidences4Manager(Acquisition *acquisition, QSharedPointer<Storage> storage);

    // Captured traffic, forwarded to the request/response table; any thread.
    // The exchange belongs to the table from now on (released when refused).
    void AddRequestResponse(RequestResponse *exchange);
    void AddRequestData(qint64 requestId, const qint64 &requestTime, const qint64 &responseTime,
                        const std::string &body);
    void AddResponseBody(qint64 requestId, const qint64 &requestTime,
                         const qint64 &responseTime, const std::string &body);
    // Appends one new exchange per stored row (the caller owns them).
    void LoadRR(QList<QObject *> &list);
    void LoadRRData(RequestResponse *exchange);

    // Why the captured-traffic store takes no bodies (see
    // TableRequestResponse::bodyStoreFailure); empty when it takes them or the
    // database is closed.
    QString bodyCaptureFailure();

    // Body store operations; Unavailable when the database is closed.
    RequestResponseBodyStore::Result beginRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, qint64 expectedSize,
        const QString &delivery);
    RequestResponseBodyStore::Result appendRequestResponseBodyChunk(
        const RequestResponseBodyStore::BodyKey &key, qint64 sequence, qint64 offset,
        const QByteArray &data);
    RequestResponseBodyStore::Result finishRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, RequestResponseBodyStore::State state,
        qint64 expectedSize, const QByteArray &expectedSha256, const QString &errorText);
    // One result per key, in order; see RequestResponseBodyStore::bodyInfos.
    QList<RequestResponseBodyStore::BodyInfoResult> requestResponseBodyInfos(
        const QList<RequestResponseBodyStore::BodyKey> &keys);
    // One result per body, in order; see RequestResponseBodyStore::storeBodies.
    QList<RequestResponseBodyStore::Result> storeRequestResponseBodies(
        const QList<RequestResponseBodyStore::WholeBody> &bodies);
    RequestResponseBodyStore::Result flushRequestResponseBodies();
    RequestResponseBodyStore::Result linkRequestResponseBody(
        qint64 rowId, const RequestResponseBodyStore::BodyKey &key);
    RequestResponseBodyStore::Result linkLatestRequestResponseBodies(
        qint64 rowId, const QString &captureId, qint64 redirectIndex);
    // The highest capture id stored by the acquisition's earlier runs and this one.
    RequestResponseBodyStore::CaptureIdResult lastRequestResponseCaptureId();
    RequestResponseBodyStore::BodyInfoResult requestResponseBodyInfo(
        const RequestResponseBodyStore::BodyKey &key);
    RequestResponseBodyStore::ReadChunkResult readRequestResponseBodyChunk(
        const RequestResponseBodyStore::BodyKey &key, qint64 offset, qint64 maxBytes);
    RequestResponseBodyStore::ReadChunkResult readRequestResponseBodyRange(
        const RequestResponseBodyStore::BodyKey &key, qint64 offset, qint64 maxBytes);
    RequestResponseBodyStore::PreviewResult previewRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, qint64 limit);
    RequestResponseBodyStore::PreviewResult previewLinkedRequestResponseBody(
        qint64 rowId, RequestResponseBodyStore::Direction direction, qint64 limit);
    RequestResponseBodyStore::Result exportRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, const QString &path);
    RequestResponseBodyStore::Result exportLinkedRequestResponseBody(
        qint64 rowId, RequestResponseBodyStore::Direction direction, const QString &path);
    RequestResponseBodyStore::Result streamLinkedRequestResponseBody(
        qint64 rowId, RequestResponseBodyStore::Direction direction,
        const RequestResponseBodyStore::ChunkConsumer &consumer);

private:
    AcquisitionDatabase(const QString &path, const QString &acquisitionId,
                        const int &storeMode, bool readOnly);
    ~AcquisitionDatabase();
    Q_DISABLE_COPY_MOVE(AcquisitionDatabase)

    static void destroyOnOwnerThread(AcquisitionDatabase *database);
    static void deferDestruction(AcquisitionDatabase *database, QThread *owner);

    void watchOwnerThread();
    bool open(const QString &givenPath, const int &storeMode, bool readOnly, QString *error);
    bool prepareFile(const QString &givenPath, bool readOnly, QString *error) const;
    bool openConnection(const QString &givenPath, bool readOnly, QString *error);
    bool initializeWritable(QString *error);
    AcquisitionSchema schema() const;
    bool onOwnerThread(const char *context) const;
    bool connectionOpen() const;
    void setLastError(const QString &text);
    bool discardFailedTransfer(const QString &evidenceId, const Enums::EvidenceType type);
    // The operation in a transaction; false, with the retained line, when the
    // database is not ready, the id empty or the operation failed.
    bool discardIndexRows(const QString &context, const QString &evidenceId, const char *retained,
                          const NorvaQSqlDatabase::Operation &operation);
    bool readEvidenceComment(const QString &evidenceId, QString *comment,
                             QString *error) const;
    void addCorruptedPlaceholder(Case *owner, const QSharedPointer<Storage> &storage);
    // Runs the call on the table under the store mutex; false (nothing run) when
    // the database is closed.
    template <typename Call>
    bool withTrafficTable(Call &&call);
    template <typename R, typename Call>
    R forwardToBodyStore(Call &&call);
    // The same for a call with one result per item; count results when closed.
    template <typename R, typename Call>
    QList<R> forwardListToBodyStore(qsizetype count, Call &&call);
    void handOverExchange(RequestResponse *exchange);

    QString m_path;
    NorvaQSqlDatabase m_database;
    QString m_acquisitionId;
    TableChainOfCustody m_tableChainOfCustody;
    TableDomain m_tableDomain;
    TableHistory m_tableHistory;
    TableAcquisitionMeta m_tableAcquisitionMeta;
    TableEvidence m_tableEvidence;
    TableEvidenceMeta m_tableEvidenceMeta;
    // Guarded by m_storeLock.
    QSharedPointer<TableRequestResponse> m_tableRequestResponse;
    // Read-locked for the length of every call into the captured-traffic table,
    // which serialises its own callers: a body append waiting for a commit on one
    // thread does not hold up an exchange handed over on another. Close takes it
    // for writing, so the table never goes while a call is in it.
    mutable QReadWriteLock m_storeLock{QReadWriteLock::Recursive};
    QString m_connectionName;
    // Set and read on any thread; guarded by m_errorMutex.
    QString m_lastError;
    mutable QMutex m_errorMutex;
    QPointer<QThread> m_ownerThread;
    QMetaObject::Connection m_ownerFinished;
    // Guarded by m_storeLock.
    bool m_ready = false;
    // Read by the deleter on any thread.
    std::atomic_bool m_closed{false};
};

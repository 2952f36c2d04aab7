#pragma once

#include "norvalib_global.h"

#include "database/capturedtraffic/liveexchangelist.h"
#include "database/capturedtraffic/pendingexchangequeue.h"
#include "database/capturedtraffic/responsedumprunner.h"
#include "database/capturedtraffic/textextractionholder.h"
#include "database/capturedtraffic/workspacetrafficcontext.h"
#include "database/bodystore/requestresponsebodystore.h"
#include "foundation/sqlquerywrapper.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

class Alerts;
class NorvaQSqlDatabase;
class RequestResponse;
class TableDocumentsFTS;
class TableRegex;

// The captured-traffic table "RequestResponse" and the store of the captured
// bodies in the same Firebird database. Acquisition form: the acquisition's own
// database beside its SQLite file. Workspace form: the workspace's database, each
// row tied to a tab, with the live list, the response dumps and text extraction,
// each kept by a helper of its own.
// Thread: the owner thread is the one that constructs it; rows are handed over
// there, and written there too unless the acquisition form's body store writes
// them on its own thread, in the same order. The recording and body operations
// may be called from any thread; calls from other threads are queued to the
// owner thread.
class NORVALIB_EXPORT TableRequestResponse : public QObject
{
    Q_OBJECT
    // The property type must be complete in the generated meta-object code.
    Q_MOC_INCLUDE("database/requestresponse.h")
    Q_PROPERTY(RequestResponse *current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList entriesLive READ entriesLive WRITE setEntriesLive
                   NOTIFY entriesLiveChanged)
    Q_PROPERTY(bool isLive READ isLive WRITE setIsLive NOTIFY isLiveChanged)

public:
    static const QString TimeStamp_UTC;
    static const QString Request_Url;
    static const QString Response_Mime_Type;
    static const QString Response_Data;
    static const QString Request_Data;
    static const QString Response_Data_Length;

    // Acquisition form. mode 0: no store; 1: open an existing store only;
    // 2: create the store from the seed when missing, create or migrate the table.
    TableRequestResponse(QSqlDatabase acquisitionDatabase, const int &mode,
                         QObject *parent = nullptr);
    // Workspace form. parent must be a WorkspaceDatabase with an open connection
    // (else the table is stopped); alerts may be null. Constructed on the main
    // thread it also owns the hidden page of the text extraction.
    TableRequestResponse(Alerts *alerts, QObject *parent);
    ~TableRequestResponse() override;

    // The owned body store; null when the table has none.
    RequestResponseBodyStore *bodyStore() const;
    // Why no body is captured: the store could not be made, opened or started.
    // Empty when bodies are captured or no store was asked for. Set while the
    // table is constructed only.
    QString bodyStoreFailure() const;

    // Takes ownership of the exchange (null is ignored). One with a capture id is
    // written (or handed over to the body store) at once; one without waits for its
    // response body.
    void AddSablonet(NorvaQSqlDatabase *db, RequestResponse *exchange);
    // The insert itself, on the owner thread; releases the exchange when done.
    void AddSablonet(NorvaQSqlDatabase *db, RequestResponse *exchange,
                     const QByteArray &responseBody);
    // Workspace form: takes ownership of the exchange, which waits for its response
    // body; the dump arguments are passed on to the response dump.
    void AddQuilnol(RequestResponse *exchange, const QString &toolVersion,
                    const QString &caseId, const QString &dumpFolder, bool dump,
                    TableRegex *regexTable, TableDocumentsFTS *fullText);
    // The workspace insert, on the owner thread; then dumps the exchange, puts it
    // in the live list or releases it.
    void AddAndDump(RequestResponse *exchange, const QByteArray &responseBody,
                    const QString &toolVersion, const QString &caseId,
                    const QString &dumpFolder, bool dump, TableRegex *regexTable,
                    TableDocumentsFTS *fullText);
    // Holds a body for the exchange carrying the same id, request and response time.
    void AddRequestData(qint64 requestId, const qint64 &requestTime,
                        const qint64 &responseTime, const QByteArray &body);
    void AddRequestData(qint64 requestId, const qint64 &requestTime,
                        const qint64 &responseTime, const std::string &body);
    void AddResponseBody(NorvaQSqlDatabase *db, qint64 requestId, const qint64 &requestTime,
                         const qint64 &responseTime, const std::string &body);
    void AddResponseBody(NorvaQSqlDatabase *db, qint64 requestId, const qint64 &requestTime,
                         const qint64 &responseTime, const QByteArray &body);
    // Workspace pairing of a response body.
    void AddResponseBody(qint64 requestId, const qint64 &requestTime,
                         const qint64 &responseTime, const QByteArray &body,
                         const QString &dumpFolder, bool dump, TableRegex *regexTable,
                         TableDocumentsFTS *fullText, const QString &toolVersion,
                         const QString &caseId);
    // Refuses every later part of the key and drops what of it waits.
    void cancelPendingRequest(qint64 requestId, const qint64 &requestTime,
                              const qint64 &responseTime);

    // Appends one new exchange per stored row to the list (the caller owns them),
    // the rows handed over to the body store included.
    void loadSablonet(NorvaQSqlDatabase *db, QList<QObject *> &list);
    QByteArray getResponseData(QSqlDatabase &db, const RequestResponse *exchange);
    // The response body of the stored row: its linked body in the chunked store,
    // else the row's own column.
    QByteArray responseDataOfRow(qint64 rowId);
    // Workspace form: a prepared query for one row; the caller binds the UID.
    SqlQueryWrapper getQuery();
    // Workspace form: the executed query of every row of the URL, oldest first.
    SqlQueryWrapper getUrlQuery(const QString &url);
    // Ends all background work: queued inserts run first, exchanges still waiting
    // for a response body are written without it, running dumps are waited for;
    // every row handed over is committed when it returns. Idempotent.
    void stop();

    RequestResponse *current() const;
    bool isLoading() const;
    QVariantList entries() const;
    QVariantList entriesLive() const;
    bool isLive() const;
    void setCurrent(RequestResponse *value);
    void setIsLoading(bool value);
    // Only ask the view to refresh.
    void setEntries(const QList<QVariant> &value);
    void setEntriesLive(const QList<QVariant> &value);
    void setIsLive(bool value);

    // True once stop() ran (or the store could not be opened); never cleared.
    bool isStopped() const;
    // The visible text of an HTML document, extracted on the main thread; empty
    // when the table stops meanwhile. Callable from any thread but the main one.
    QString parseText(const QByteArray &html);
    // The alert list of the workspace form (null for the acquisition form or when
    // the list is gone).
    Alerts *alerts() const;

    // Waiting parts, for diagnostics.
    int pendingExchangeCount() const;
    int pendingRequestBodyCount() const;

    RequestResponseBodyStore::Result beginRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, qint64 expectedSize,
        const QString &delivery);
    RequestResponseBodyStore::Result appendRequestResponseBodyChunk(
        const RequestResponseBodyStore::BodyKey &key, qint64 sequence, qint64 offset,
        const QByteArray &data);
    RequestResponseBodyStore::Result finishRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, RequestResponseBodyStore::State state,
        qint64 expectedSize, const QByteArray &expectedSha256, const QString &errorText);
    QList<RequestResponseBodyStore::BodyInfoResult> requestResponseBodyInfos(
        const QList<RequestResponseBodyStore::BodyKey> &keys);
    QList<RequestResponseBodyStore::Result> storeRequestResponseBodies(
        const QList<RequestResponseBodyStore::WholeBody> &bodies);
    RequestResponseBodyStore::Result flushRequestResponseBodies();
    RequestResponseBodyStore::Result linkRequestResponseBody(
        qint64 rowId, const RequestResponseBodyStore::BodyKey &key);
    RequestResponseBodyStore::Result linkLatestRequestResponseBodies(
        qint64 rowId, const QString &captureId, qint64 redirectIndex);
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

    const QString tableName = QStringLiteral("RequestResponse");
    const QString Request_Id = QStringLiteral("Request_Id");
    const QString Request_Raw_Headers = QStringLiteral("Request_Raw_Headers");
    const QString Request_Resource_Type_id = QStringLiteral("Request_Resource_Type_id");
    const QString Request_Navigation_Type_id = QStringLiteral("Request_Navigation_Type_id");
    const QString Request_Request_Method = QStringLiteral("Request_Request_Method");
    const QString Request_First_Party_Url = QStringLiteral("Request_First_Party_Url");
    const QString Request_Initiator = QStringLiteral("Request_Initiator");
    const QString Request_Time = QStringLiteral("Request_Time");
    const QString Response_Time = QStringLiteral("Response_Time");
    const QString Capture_Id = QStringLiteral("Capture_Id");
    const QString Redirect_Index = QStringLiteral("Redirect_Index");
    const QString Target = QStringLiteral("Target");
    const QString Request_Data_Length = QStringLiteral("Request_Data_Length");
    const QString Response_Raw_Headers = QStringLiteral("Response_Raw_Headers");
    const QString Response_Remote_Endpoint = QStringLiteral("Response_Remote_Endpoint");

signals:
    void entriesChanged();
    void isLoadingChanged();
    void isLiveChanged();
    void currentChanged();
    void entriesLiveChanged();
    // Declared for QML; never emitted.
    void htmlParsed();

public slots:
    // Writes the response body to <folder>/<uid>.<extension> unless a file of the
    // right size is there; the path, or empty when there is none.
    QString getDataFile(const RequestResponse *exchange, const QString &folder);
    // Completes the exchange's response body from the store when it is short.
    void loadResponseData(QSqlDatabase &db, RequestResponse *exchange);
    // Workspace form: replaces the entries by the rows of the tab.
    void load(const QString &tabUid);
    // Workspace form: deletes the rows of the tab, or every row for an empty uid.
    void erase(const QString &uid);
    void clearLive();

private:
    QByteArray responseDataOfRow(qint64 rowId, QSqlDatabase &db);
    // What the workspace recording passes on to the response dump.
    struct DumpArguments
    {
        QString toolVersion;
        QString caseId;
        QString dumpFolder;
        bool dump = false;
        QPointer<TableRegex> regexTable;
        QPointer<TableDocumentsFTS> fullText;
    };

    static PendingKey keyOf(const RequestResponse &exchange);
    template <typename T>
    T unavailable() const;

    bool openStore(const QString &sqlitePath, int mode);
    // A private copy of the store for reading; empty when it cannot be made.
    QString readCopyOf(const QString &target);
    bool openConnection(const QString &target);
    bool completeSchema(const QString &target);
    void createBodyStore(bool createSchema);
    void handlePairing(const PendingExchangeQueue::Pairing &pairing);
    void dispatchAddSablonet(RequestResponse *exchange, const QByteArray &responseBody);
    // Runs the work with the exchange on the owner thread: at once when called there,
    // else queued, skipped when the exchange is gone by then, and the exchange
    // released when it cannot be queued. A null exchange is ignored.
    void runOnOwnerThread(RequestResponse *exchange,
                          const std::function<void(RequestResponse *)> &work);
    // Through the body store when it writes the rows, else insertRow().
    void writeRow(RequestResponse *exchange, const QByteArray &requestBody,
                  const QByteArray &responseBody);
    enum class InsertOutcome { NotWritten, CommitFailed, Committed };
    // One row in its own transaction; the tab id is written by the workspace form
    // only (negative: no tab).
    InsertOutcome insertRow(RequestResponse *exchange, const QByteArray &requestBody,
                            const QByteArray &responseBody, int tabId = -1);
    bool executeInsert(RequestResponse *exchange, const QByteArray &requestBody,
                       const QByteArray &responseBody, int tabId);
    void linkStoredBodies(const RequestResponse &exchange);
    void writeWaitingOnStop(const QList<QPair<RequestResponse *, QByteArray>> &waiting);
    void applyStoredSizes(RequestResponse *exchange);
    void closeConnection();

    void openWorkspace();
    void handleWorkspacePairing(const PendingExchangeQueue::Pairing &pairing,
                                const DumpArguments &arguments);
    void dispatchAddAndDump(RequestResponse *exchange, const QByteArray &responseBody,
                            const DumpArguments &arguments);
    // Puts a dumped or undumped exchange in the live list, on the owner thread, or
    // releases it.
    void collectOrClear(RequestResponse *exchange);
    bool deleteRows(int tabId, bool all);
    void appendEntries(QSqlQuery &query);

    bool m_isLoading = false;
    QVariantList m_entries;
    RequestResponse *m_current = nullptr;
    PendingExchangeQueue m_pending;
    QMutex m_connectionLock;
    QRecursiveMutex m_writeLock;
    QSqlDatabase m_connection;
    // Connect-only form: the folder of the copy the connection reads.
    std::unique_ptr<QTemporaryDir> m_readCopyFolder;
    RequestResponseBodyStore *m_bodyStore = nullptr;
    // Set while the table is constructed only.
    bool m_rowsThroughStore = false;
    QString m_bodyStoreFailure;
    // Workspace form only; the helpers stay empty for the acquisition form.
    bool m_workspaceForm = false;
    WorkspaceTrafficContext m_workspace;
    LiveExchangeList m_live{this};
    TextExtractionHolder m_textExtraction;
    ResponseDumpRunner m_dumps{this, [this](RequestResponse *exchange) {
                                   collectOrClear(exchange);
                               }};
};

#pragma once

#include "norvalib_global.h"

#include "database/requestresponsebodystore.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class NorvaQSqlDatabase;
class RequestResponse;

// The captured-traffic table of an acquisition (table "RequestResponse" of the
// acquisition's Firebird store) and its body store. This build has no Firebird
// store: the table is always unconnected (store mode 0) and has no body store,
// so every body operation fails with Unavailable and every exchange or body
// handed over is released and its loss logged at critical level.
// Thread: lives on the thread that constructs it; the recording operations may be
// called from any thread.
class NORVALIB_EXPORT TableRequestResponse : public QObject
{
    Q_OBJECT

public:
    static const QString TimeStamp_UTC;
    static const QString Request_Url;
    static const QString Response_Mime_Type;
    static const QString Response_Data;
    static const QString Request_Data;
    static const QString Response_Data_Length;

    // Acquisition form. Store mode 0: no captured-traffic store. Other modes ask for
    // the Firebird store, which this build lacks; they log that and act as mode 0.
    TableRequestResponse(QSqlDatabase acquisitionDatabase, const int &mode,
                         QObject *parent = nullptr);
    ~TableRequestResponse() override;

    // The owned body store; null when the table has none.
    RequestResponseBodyStore *bodyStore() const;

    // Takes ownership of the exchange (null is ignored) for writing.
    void AddSablonet(NorvaQSqlDatabase *db, RequestResponse *exchange);
    // Holds a body for the exchange carrying the same id, request and response time.
    void AddRequestData(qint64 requestId, const qint64 &requestTime,
                        const qint64 &responseTime, const QByteArray &body);
    void AddResponseBody(NorvaQSqlDatabase *db, qint64 requestId, const qint64 &requestTime,
                         const qint64 &responseTime, const QByteArray &body);
    // Appends one new exchange per stored row to the list (the caller owns them).
    void loadSablonet(NorvaQSqlDatabase *db, QList<QObject *> &list);
    // Completes the exchange's response body from the body store when it is short.
    void loadResponseData(QSqlDatabase &db, RequestResponse *exchange);

    RequestResponseBodyStore::Result beginRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, qint64 expectedSize,
        const QString &delivery);
    RequestResponseBodyStore::Result appendRequestResponseBodyChunk(
        const RequestResponseBodyStore::BodyKey &key, qint64 sequence, qint64 offset,
        const QByteArray &data);
    RequestResponseBodyStore::Result finishRequestResponseBody(
        const RequestResponseBodyStore::BodyKey &key, RequestResponseBodyStore::State state,
        qint64 expectedSize, const QByteArray &expectedSha256, const QString &errorText);
    RequestResponseBodyStore::Result flushRequestResponseBodies();
    RequestResponseBodyStore::Result linkRequestResponseBody(
        qint64 rowId, const RequestResponseBodyStore::BodyKey &key);
    RequestResponseBodyStore::Result linkLatestRequestResponseBodies(
        qint64 rowId, const QString &captureId, qint64 redirectIndex);
    RequestResponseBodyStore::BodyInfoResult requestResponseBodyInfo(
        const RequestResponseBodyStore::BodyKey &key);
    RequestResponseBodyStore::ReadChunkResult readRequestResponseBodyChunk(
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

private:
    template <typename T>
    T unavailable() const;
    void reportLostBody(const char *kind, qint64 requestId, const qint64 &requestTime,
                        const qint64 &responseTime, const QByteArray &body) const;
};

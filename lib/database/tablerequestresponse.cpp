#include "tablerequestresponse.h"

#include "database/requestresponse.h"

#include <QDebug>

const QString TableRequestResponse::TimeStamp_UTC = QStringLiteral("TimeStamp_UTC");
const QString TableRequestResponse::Request_Url = QStringLiteral("Request_Url");
const QString TableRequestResponse::Response_Mime_Type = QStringLiteral("Response_Mime_Type");
const QString TableRequestResponse::Response_Data = QStringLiteral("Response_Data");
const QString TableRequestResponse::Request_Data = QStringLiteral("Request_Data");
const QString TableRequestResponse::Response_Data_Length =
    QStringLiteral("Response_Data_Length");

using Store = RequestResponseBodyStore;

TableRequestResponse::TableRequestResponse(QSqlDatabase acquisitionDatabase, const int &mode,
                                           QObject *parent)
    : QObject(parent)
{
    // Without the store, every exchange handed over later is lost; say so loudly now.
    if (mode != 0)
        qCritical().noquote() << "RR captured-traffic store is not available in this build;"
                              << "continuing without it" << "mode" << mode << "database"
                              << acquisitionDatabase.databaseName();
}

TableRequestResponse::~TableRequestResponse() = default;

RequestResponseBodyStore *TableRequestResponse::bodyStore() const
{
    return nullptr;
}

// The exchange belongs to this table from now on; without a store it cannot be
// written, so it is released on its own thread and the loss is reported.
void TableRequestResponse::AddSablonet(NorvaQSqlDatabase *, RequestResponse *exchange)
{
    if (!exchange)
        return;
    qCritical().noquote() << "RR captured exchange lost: captured-traffic store is not available"
                          << "uid" << exchange->uid << "requestId" << exchange->id()
                          << "captureId" << exchange->captureId() << "redirectIndex"
                          << exchange->redirectIndex();
    exchange->deleteLater();
}

void TableRequestResponse::AddRequestData(qint64 requestId, const qint64 &requestTime,
                                          const qint64 &responseTime, const QByteArray &body)
{
    reportLostBody("request body", requestId, requestTime, responseTime, body);
}

void TableRequestResponse::AddResponseBody(NorvaQSqlDatabase *, qint64 requestId,
                                           const qint64 &requestTime,
                                           const qint64 &responseTime, const QByteArray &body)
{
    reportLostBody("response body", requestId, requestTime, responseTime, body);
}

void TableRequestResponse::reportLostBody(const char *kind, qint64 requestId,
                                          const qint64 &requestTime, const qint64 &responseTime,
                                          const QByteArray &body) const
{
    qCritical().noquote() << "RR captured" << kind
                          << "lost: captured-traffic store is not available" << "requestId"
                          << requestId << "requestTime" << requestTime << "responseTime"
                          << responseTime << "bytes" << body.size();
}

void TableRequestResponse::loadSablonet(NorvaQSqlDatabase *, QList<QObject *> &)
{
    qWarning() << "TableRequestResponse::loadSablonet"
               << "captured-traffic store is not connected; no exchanges loaded";
}

// Without a body store there is nothing to complete the body from.
void TableRequestResponse::loadResponseData(QSqlDatabase &, RequestResponse *) {}

template <typename T>
T TableRequestResponse::unavailable() const
{
    T result;
    result.code = Store::ErrorCode::Unavailable;
    result.message = QStringLiteral("RR body store is unavailable");
    return result;
}

Store::Result TableRequestResponse::beginRequestResponseBody(const Store::BodyKey &, qint64,
                                                             const QString &)
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::appendRequestResponseBodyChunk(const Store::BodyKey &,
                                                                   qint64, qint64,
                                                                   const QByteArray &)
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::finishRequestResponseBody(const Store::BodyKey &,
                                                              Store::State, qint64,
                                                              const QByteArray &,
                                                              const QString &)
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::flushRequestResponseBodies()
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::linkRequestResponseBody(qint64, const Store::BodyKey &)
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::linkLatestRequestResponseBodies(qint64, const QString &,
                                                                    qint64)
{
    return unavailable<Store::Result>();
}

Store::BodyInfoResult TableRequestResponse::requestResponseBodyInfo(const Store::BodyKey &)
{
    return unavailable<Store::BodyInfoResult>();
}

Store::ReadChunkResult TableRequestResponse::readRequestResponseBodyChunk(const Store::BodyKey &,
                                                                          qint64, qint64)
{
    return unavailable<Store::ReadChunkResult>();
}

Store::PreviewResult TableRequestResponse::previewRequestResponseBody(const Store::BodyKey &,
                                                                      qint64)
{
    return unavailable<Store::PreviewResult>();
}

Store::PreviewResult TableRequestResponse::previewLinkedRequestResponseBody(qint64,
                                                                            Store::Direction,
                                                                            qint64)
{
    return unavailable<Store::PreviewResult>();
}

Store::Result TableRequestResponse::exportRequestResponseBody(const Store::BodyKey &,
                                                              const QString &)
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::exportLinkedRequestResponseBody(qint64, Store::Direction,
                                                                    const QString &)
{
    return unavailable<Store::Result>();
}

Store::Result TableRequestResponse::streamLinkedRequestResponseBody(
    qint64, Store::Direction, const Store::ChunkConsumer &)
{
    return unavailable<Store::Result>();
}

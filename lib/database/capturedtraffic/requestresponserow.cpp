#include "requestresponserow.h"

#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "session/identifiers.h"
#include "workspace/workspacedatabase.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

QVariant nullable(bool isNull, const QVariant &value, QMetaType::Type type)
{
    return isNull ? QVariant(QMetaType(type)) : value;
}

} // namespace

QStringList RequestResponseRow::acquisitionColumns()
{
    return {TableRequestResponse::TimeStamp_UTC,
            QStringLiteral("Request_Id"),
            QStringLiteral("Request_Raw_Headers"),
            QStringLiteral("Request_Resource_Type_id"),
            QStringLiteral("Request_Navigation_Type_id"),
            QStringLiteral("Request_Request_Method"),
            TableRequestResponse::Request_Url,
            QStringLiteral("Request_First_Party_Url"),
            QStringLiteral("Request_Initiator"),
            QStringLiteral("Response_Raw_Headers"),
            TableRequestResponse::Response_Mime_Type,
            QStringLiteral("Response_Remote_Endpoint"),
            TableRequestResponse::Request_Data,
            QStringLiteral("Request_Data_Length"),
            TableRequestResponse::Response_Data,
            TableRequestResponse::Response_Data_Length,
            QStringLiteral("Request_Time"),
            QStringLiteral("Response_Time"),
            QStringLiteral("Capture_Id"),
            QStringLiteral("Redirect_Index")};
}

QString RequestResponseRow::insertStatement(const QString &table, const QStringList &columns)
{
    QStringList quoted;
    QStringList marks;
    for (const QString &column : columns) {
        quoted << QLatin1Char('"') + column + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO \"%1\" (ID, %2) VALUES (NEXT VALUE FOR %1_seq, %3) "
                          "RETURNING ID")
        .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QByteArray RequestResponseRow::storedResponseHeaders(const QString &headers)
{
    QByteArray bytes = headers.toLatin1();
    bytes.replace('\0', '\n');
    return bytes;
}

QStringList RequestResponseRow::workspaceColumns()
{
    const QStringList acquisition = acquisitionColumns();
    return acquisition.mid(0, 12) + QStringList{WorkspaceDatabase::DBField_TabID}
           + acquisition.mid(12, 6)
           + QStringList{QStringLiteral("Target"), WorkspaceDatabase::DBField_UID}
           + acquisition.mid(18);
}

void RequestResponseRow::bindAcquisition(QSqlQuery &query, const RequestResponse &exchange,
                                         const QByteArray &requestBody,
                                         const QByteArray &responseBody)
{
    bindExchange(query, exchange);
    bindBodies(query, exchange, requestBody, responseBody);
    bindCapture(query, exchange);
}

void RequestResponseRow::bindWorkspace(QSqlQuery &query, const RequestResponse &exchange,
                                       int tabId, const QByteArray &requestBody,
                                       const QByteArray &responseBody)
{
    bindExchange(query, exchange);
    // No tab (its row could not be made): the row is kept, tied to no tab.
    query.addBindValue(nullable(tabId < 0, tabId, QMetaType::Int));
    bindBodies(query, exchange, requestBody, responseBody);
    query.addBindValue(exchange.target);
    query.addBindValue(exchange.uid);
    bindCapture(query, exchange);
}

void RequestResponseRow::bindExchange(QSqlQuery &query, const RequestResponse &exchange)
{
    query.addBindValue(exchange.requestTimeStamp());
    query.addBindValue(exchange.id());
    query.addBindValue(exchange.requestRawHeaders());
    query.addBindValue(exchange.requestResourceTypeId());
    query.addBindValue(exchange.requestNavigationTypeId());
    query.addBindValue(exchange.requestMethod());
    // Encoded, as requested: the decoded form turns "%20" into a space and
    // differs from the request and the HAR.
    query.addBindValue(exchange.requestUrl().toString(QUrl::FullyEncoded));
    query.addBindValue(exchange.firstPartyUrl.toString(QUrl::FullyEncoded));
    query.addBindValue(exchange.initiator.toString(QUrl::FullyEncoded));
    query.addBindValue(storedResponseHeaders(exchange.responseRawHeaders()));
    query.addBindValue(exchange.responseMimeType());
    query.addBindValue(exchange.remoteAddress().toString());
}

void RequestResponseRow::bindBodies(QSqlQuery &query, const RequestResponse &exchange,
                                    const QByteArray &requestBody,
                                    const QByteArray &responseBody)
{
    const bool linked = !exchange.captureId().isEmpty();
    query.addBindValue(nullable(linked, requestBody, QMetaType::QByteArray));
    query.addBindValue(nullable(linked, qint64(requestBody.size()), QMetaType::LongLong));
    query.addBindValue(nullable(linked, responseBody, QMetaType::QByteArray));
    query.addBindValue(nullable(linked, qint64(responseBody.size()), QMetaType::LongLong));
    query.addBindValue(exchange.requestTime);
    query.addBindValue(exchange.responseTime);
}

void RequestResponseRow::bindCapture(QSqlQuery &query, const RequestResponse &exchange)
{
    query.addBindValue(nullable(exchange.captureId().isEmpty(), exchange.captureId(),
                                QMetaType::QString));
    query.addBindValue(nullable(exchange.redirectIndex() < 0, exchange.redirectIndex(),
                                QMetaType::LongLong));
}

RequestResponse *RequestResponseRow::fromRecord(const QSqlRecord &record, const QString &target,
                                                const QString &uid, QObject *parent)
{
    auto text = [&](const QString &name) { return record.value(name).toString(); };
    auto *exchange = new RequestResponse(
        record.value(QStringLiteral("Request_Id")).toUInt(), text("Request_Raw_Headers"),
        record.value(QStringLiteral("Request_Resource_Type_id")).toInt(),
        record.value(QStringLiteral("Request_Navigation_Type_id")).toInt(),
        text("Request_Request_Method"),
        QUrl(text(TableRequestResponse::Request_Url), QUrl::TolerantMode),
        QUrl(text("Request_First_Party_Url")), QUrl(text("Request_Initiator")),
        record.value(QStringLiteral("Request_Time")).toLongLong(),
        record.value(QStringLiteral("Response_Time")).toLongLong(), target, uid, parent);
    exchange->setRequestTimeStamp(record.value(TableRequestResponse::TimeStamp_UTC).toLongLong());
    exchange->setResponseMimeType(text(TableRequestResponse::Response_Mime_Type));
    exchange->setResponseRawHeaders(text("Response_Raw_Headers"));
    exchange->setRemoteAddress(QUrl(text("Response_Remote_Endpoint")));
    exchange->rowId = record.value(QStringLiteral("ID")).toLongLong();
    if (record.contains(QStringLiteral("Capture_Id")))
        exchange->setCaptureId(text("Capture_Id"));
    const QVariant redirect = record.value(QStringLiteral("Redirect_Index"));
    if (record.contains(QStringLiteral("Redirect_Index")) && !redirect.isNull())
        exchange->setRedirectIndex(redirect.toLongLong());
    exchange->setRequestBodySize(record.value(QStringLiteral("Request_Data_Length")).toLongLong());
    exchange->setResponseBodySize(record.value(TableRequestResponse::Response_Data_Length)
                                      .toLongLong());
    return exchange;
}

QString RequestResponseRow::bodyFileName(const QString &folder, const RequestResponse *exchange)
{
    if (!exchange || folder.isEmpty() || !Identifiers::isSafePathName(exchange->uid))
        return QString();
    const QStringList parts = exchange->responseMimeType().split(QLatin1Char('/'));
    QString extension;
    if (parts.size() >= 2) {
        extension = parts.at(1);
        if (extension.contains(QLatin1Char('+')))
            extension = extension.section(QLatin1Char('+'), 0, 0);
        else if (extension.contains(QLatin1Char('-')))
            extension = extension.section(QLatin1Char('-'), 1, 1);
        // Keeps the body file directly in the folder.
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._]"));
        extension.remove(unsafe);
    }
    return QStringLiteral("%1/%2.%4").arg(folder, exchange->uid, extension);
}

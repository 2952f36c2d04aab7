/*
 * Maps exchanges to database rows and back by position: the column lists and the value lists are
 * built separately and must agree in order and count. Values come in three groups, namely
 * exchange, body and capture values, which the workspace variant interleaves with its tab, target
 * and uid. Reading a row back goes by column name instead, and restores body sizes but not the
 * bodies.
 */
#include "requestresponserow.h"

#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "session/identifiers.h"
#include "workspace/workspacedatabase.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QVariant>

namespace {

// The null variant still carries its type, so a bound NULL keeps the type of its column.
QVariant nullable(bool isNull, const QVariant &value, QMetaType::Type type)
{
    return isNull ? QVariant(QMetaType(type)) : value;
}

// Qt's driver binds a null text or byte array as NULL; the body store's
// attachment binds only a null variant so.
QVariant text(const QString &value)
{
    return nullable(value.isNull(), value, QMetaType::QString);
}

QVariant bytes(const QByteArray &value)
{
    return nullable(value.isNull(), value, QMetaType::QByteArray);
}

} // namespace

// The order is a contract with acquisitionValues and with the fixed offsets in workspaceColumns.
// The first 12 names match exchangeValues, the next 6 bodyValues and the last 2 captureValues; a
// column added to one side only would shift the values bound after it.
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
    // For table T with columns A and B this gives: INSERT INTO "T" (ID, "A", "B") VALUES (NEXT
    // VALUE FOR T_seq, ?, ?) RETURNING ID. The ID has no placeholder, so the bound values start at
    // the first listed column. The sequence name is unquoted, so Firebird folds it to upper case.
    return QStringLiteral("INSERT INTO \"%1\" (ID, %2) VALUES (NEXT VALUE FOR %1_seq, %3) "
                          "RETURNING ID")
        .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QByteArray RequestResponseRow::storedResponseHeaders(const QString &headers)
{
    QByteArray bytes = headers.toLatin1();
    // Headers separated by NUL, such as "A: 1", NUL, "B: 2", become one line each.
    bytes.replace('\0', '\n');
    return bytes;
}

QStringList RequestResponseRow::workspaceColumns()
{
    const QStringList acquisition = acquisitionColumns();
    // Cuts the 20 acquisition columns at 12 and 18, the borders of the value groups, and inserts 1
    // and 2 names there, which makes 23. The cuts must move along with any change to the groups.
    return acquisition.mid(0, 12) + QStringList{WorkspaceDatabase::DBField_TabID}
           + acquisition.mid(12, 6)
           + QStringList{QStringLiteral("Target"), WorkspaceDatabase::DBField_UID}
           + acquisition.mid(18);
}

QVariantList RequestResponseRow::acquisitionValues(const RequestResponse &exchange,
                                                  const QByteArray &requestBody,
                                                  const QByteArray &responseBody)
{
    return exchangeValues(exchange) + bodyValues(exchange, requestBody, responseBody)
           + captureValues(exchange);
}

QVariantList RequestResponseRow::workspaceValues(const RequestResponse &exchange, int tabId,
                                                const QByteArray &requestBody,
                                                const QByteArray &responseBody)
{
    // No tab (its row could not be made): the row is kept, tied to no tab.
    return exchangeValues(exchange) + QVariantList{nullable(tabId < 0, tabId, QMetaType::Int)}
           + bodyValues(exchange, requestBody, responseBody)
           + QVariantList{text(exchange.target), text(exchange.uid)} + captureValues(exchange);
}

// Returns the 12 values that come before the tab id in a workspace row.
QVariantList RequestResponseRow::exchangeValues(const RequestResponse &exchange)
{
    // Encoded, as requested: the decoded form turns "%20" into a space and
    // differs from the request and the HAR.
    return {exchange.requestTimeStamp(),
            exchange.id(),
            text(exchange.requestRawHeaders()),
            exchange.requestResourceTypeId(),
            exchange.requestNavigationTypeId(),
            text(exchange.requestMethod()),
            text(exchange.requestUrl().toString(QUrl::FullyEncoded)),
            text(exchange.firstPartyUrl.toString(QUrl::FullyEncoded)),
            text(exchange.initiator.toString(QUrl::FullyEncoded)),
            bytes(storedResponseHeaders(exchange.responseRawHeaders())),
            text(exchange.responseMimeType()),
            text(exchange.remoteAddress().toString())};
}

QVariantList RequestResponseRow::bodyValues(const RequestResponse &exchange,
                                            const QByteArray &requestBody,
                                            const QByteArray &responseBody)
{
    // A capture id marks the bodies as linked from the body store, so both data columns and both
    // lengths become NULL. Without one, an empty body still stores length 0, which keeps "no body
    // bytes" apart from "stored elsewhere".
    const bool linked = !exchange.captureId().isEmpty();
    return {linked ? QVariant(QMetaType(QMetaType::QByteArray)) : bytes(requestBody),
            nullable(linked, qint64(requestBody.size()), QMetaType::LongLong),
            linked ? QVariant(QMetaType(QMetaType::QByteArray)) : bytes(responseBody),
            nullable(linked, qint64(responseBody.size()), QMetaType::LongLong),
            exchange.requestTime,
            exchange.responseTime};
}

QVariantList RequestResponseRow::captureValues(const RequestResponse &exchange)
{
    return {text(exchange.captureId()),
            nullable(exchange.redirectIndex() < 0, exchange.redirectIndex(),
                     QMetaType::LongLong)};
}

RequestResponse *RequestResponseRow::fromRecord(const QSqlRecord &record, const QString &target,
                                                const QString &uid, QObject *parent)
{
    // Hides the file's text() helper inside this method; a NULL column reads as an empty string.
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
    // The column may be absent from the record, in which case the exchange keeps the capture id it
    // was constructed with.
    if (record.contains(QStringLiteral("Capture_Id")))
        exchange->setCaptureId(text("Capture_Id"));
    const QVariant redirect = record.value(QStringLiteral("Redirect_Index"));
    // A NULL would convert to 0 and pass for a real index, so the setter is skipped for it.
    if (record.contains(QStringLiteral("Redirect_Index")) && !redirect.isNull())
        exchange->setRedirectIndex(redirect.toLongLong());
    // Lengths that are NULL, as written for linked bodies, arrive here as 0.
    exchange->setRequestBodySize(record.value(QStringLiteral("Request_Data_Length")).toLongLong());
    exchange->setResponseBodySize(record.value(TableRequestResponse::Response_Data_Length)
                                      .toLongLong());
    return exchange;
}

QString RequestResponseRow::bodyFileName(const QString &folder, const RequestResponse *exchange)
{
    // The uid becomes part of a path, so one that fails the path name check gives no file name at
    // all.
    if (!exchange || folder.isEmpty() || !Identifiers::isSafePathName(exchange->uid))
        return QString();
    const QStringList parts = exchange->responseMimeType().split(QLatin1Char('/'));
    QString extension;
    if (parts.size() >= 2) {
        extension = parts.at(1);
        // The part before "+" wins, so "image/svg+xml" gives "svg". Otherwise the part after the
        // first "-" is taken, so "application/x-javascript" gives "javascript".
        if (extension.contains(QLatin1Char('+')))
            extension = extension.section(QLatin1Char('+'), 0, 0);
        else if (extension.contains(QLatin1Char('-')))
            extension = extension.section(QLatin1Char('-'), 1, 1);
        // Keeps the body file directly in the folder.
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._]"));
        extension.remove(unsafe);
    }
    // The arguments fill the placeholders in ascending number, so the extension goes to %4.
    // Without a usable MIME type the name ends in a bare dot, as in "folder/uid.".
    return QStringLiteral("%1/%2.%4").arg(folder, exchange->uid, extension);
}

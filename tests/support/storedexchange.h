#pragma once

#include "storedbody.h"

#include "database/capturedtraffic/tablerequestresponse.h"
#include "database/requestresponse.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// One captured exchange as the interceptor stores it: request, response head and, unless the
// body is null, its complete response body.
struct StoredExchange
{
    const char *captureId;
    const char *method;
    const char *statusLine;
    const char *mime;
    const char *url;
    qint64 time;
    QByteArray body;
};

// Stores the exchanges into the acquisition's captured-traffic table; false on the first
// body the store refuses.
inline bool storeExchanges(TableRequestResponse &table, const QList<StoredExchange> &exchanges)
{
    for (const StoredExchange &e : exchanges) {
        const QString captureId = QString::fromLatin1(e.captureId);
        if (!e.body.isNull()
            && !storeBody(table, captureId, RequestResponseBodyStore::Direction::Response, e.body))
            return false;
        auto *exchange = new RequestResponse(
            captureId.toUInt(), QStringLiteral("Accept: */*\nX-Probe: header-only-token"), 0, 0,
            QString::fromLatin1(e.method), QUrl(QString::fromLatin1(e.url)), QUrl(), QUrl(), 1, 2);
        exchange->setRequestTimeStamp(e.time);
        exchange->setResponseMimeType(QString::fromLatin1(e.mime));
        exchange->setResponseRawHeaders(QString::fromLatin1(e.statusLine)
                                        + QStringLiteral("\nserver: response-header-token"));
        exchange->setResponseBodySize(e.body.size());
        exchange->setCaptureId(captureId);
        exchange->setRedirectIndex(0);
        table.AddSablonet(nullptr, exchange);
    }
    return true;
}

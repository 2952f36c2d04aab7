/*
 * Fills an acquisition database with ready-made exchanges without running a browser. For each
 * exchange the body goes into the body store first and the row into the table after it, both under
 * the same capture id, which is what joins them later.
 */
#include "capturedexchanges.h"

#include "storedbody.h"

#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"

#include <QSharedPointer>
#include <QUrl>

namespace {

// The table takes the record over and deletes it once written.
RequestResponse *exchangeRecord(const CapturedExchange &exchange, int index,
                                const QString &captureId)
{
    // The index gives the record's id and its two ordering times: index 0 makes id 1 with times 1
    // and 2. The real capture time is set separately, as the request time stamp.
    auto *record = new RequestResponse(quint32(index + 1), exchange.requestHeaders, 0, 0,
                                       exchange.method, QUrl(exchange.url), QUrl(), QUrl(),
                                       index + 1, index + 2);
    record->setRequestTimeStamp(exchange.timeStamp);
    record->setResponseRawHeaders(exchange.responseHeaders);
    record->setResponseMimeType(exchange.mimeType);
    record->setCaptureId(captureId);
    record->setRedirectIndex(0);
    return record;
}

} // namespace

bool writeCapturedExchanges(const QString &databasePath, const QString &acquisitionId,
                            const QList<CapturedExchange> &exchanges)
{
    const QSharedPointer<AcquisitionDatabase> database =
        AcquisitionDatabase::create(databasePath, acquisitionId, 2, false);
    TableRequestResponse *table = database->isReady() ? database->getTableRequestResponse()
                                                      : nullptr;
    bool ok = table != nullptr;
    for (int i = 0; ok && i < exchanges.size(); ++i) {
        const QString captureId = QStringLiteral("capture-%1").arg(i + 1);
        // A body that cannot be stored ends the loop before its row is added; the exchanges before
        // it stay written.
        ok = storeBody(*table, captureId, RequestResponseBodyStore::Direction::Response,
                       exchanges.at(i).body);
        if (ok)
            table->AddSablonet(nullptr, exchangeRecord(exchanges.at(i), i, captureId));
    }
    database->Close();
    return ok;
}

/*
 * Builds the text keys that tie the events of one request or body together. The parts have a fixed
 * order and a separator, so equal keys mean equal parts.
 */
#include "capturekeys.h"

#include "enginebridge/bodycaptureinfo.h"

namespace {

const QChar Separator(0x1F);

} // namespace

QString captureIdText(quint64 captureId)
{
    // The empty text for 0 is what isValidBodyKey rejects and what sends pendingExchangeKey to its
    // "legacy" form.
    return captureId == 0 ? QString() : QString::number(captureId);
}

QString pendingExchangeKey(const QString &captureIdText, qint64 redirectIndex, qint64 requestId)
{
    if (captureIdText.isEmpty())
        return QStringLiteral("legacy") + Separator + QString::number(requestId);
    // The request id is left out here; the redirect index keeps the hops of one capture apart.
    return captureIdText + Separator + QString::number(redirectIndex);
}

RequestResponseBodyStore::BodyKey bodyKeyOf(const BodyCaptureInfo &info)
{
    RequestResponseBodyStore::BodyKey key;
    key.captureId = captureIdText(info.captureId);
    key.direction = info.direction ? RequestResponseBodyStore::Direction::Response
                                   : RequestResponseBodyStore::Direction::Request;
    key.redirectIndex = info.redirectIndex;
    key.attempt = info.attempt;
    return key;
}

bool isValidBodyKey(const RequestResponseBodyStore::BodyKey &key)
{
    return !key.captureId.isEmpty() && key.redirectIndex >= 0 && key.attempt >= 0;
}

QString bodyCaptureKey(const RequestResponseBodyStore::BodyKey &key)
{
    const int direction = key.direction == RequestResponseBodyStore::Direction::Response ? 1 : 0;
    // Capture 7, response, redirect 0, attempt 1 gives the parts 7, 1, 0 and 1.
    return key.captureId + Separator + QString::number(direction) + Separator
           + QString::number(key.redirectIndex) + Separator + QString::number(key.attempt);
}

/*
 * Remembers a social API response by its store key fields, URL, size and hash; the bytes stay in
 * the body store.
 */
#include "capturestate.h"

#include "traffic/interception/socialapiurls.h"

#include <QDateTime>

void WebUrlRequestInterceptor::CaptureState::admitSocialResponse(
    const ActiveBodyCapture &record, const RequestResponseBodyStore::BodyInfo &stored)
{
    if (!isSocialApiUrl(record.url))
        return;
    // Room is made before the append: with 96 entries the oldest goes, and the new one brings the
    // list back to 96.
    if (socialResponses.size() >= MaxSocialResponses)
        socialResponses.removeFirst();
    CapturedSocialResponse response;
    response.captureId = record.key.captureId;
    response.direction = record.key.direction == RequestResponseBodyStore::Direction::Response;
    response.redirectIndex = record.key.redirectIndex;
    response.attempt = record.key.attempt;
    response.url = record.url;
    response.capturedSize = stored.capturedSize;
    response.sha256 = stored.sha256;
    response.capturedAtMs = QDateTime::currentMSecsSinceEpoch();
    socialResponses.append(response);
}

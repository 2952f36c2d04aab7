#include "capturestate.h"

void WebUrlRequestInterceptor::CaptureState::finishCapture(const QString &, BodyCaptureEndReason,
                                                           qint64, qint64, bool, const QString &)
{
}

void WebUrlRequestInterceptor::CaptureState::stopAllCaptures() {}

void WebUrlRequestInterceptor::CaptureState::admitSocialResponse(
    const ActiveBodyCapture &, const RequestResponseBodyStore::BodyInfo &)
{
}

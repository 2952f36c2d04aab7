#include "socialresponsereader.h"

#include "interception/capturestate.h"

QJsonArray readCapturedSocialResponses(
    const std::shared_ptr<WebUrlRequestInterceptor::CaptureState> &, const QUrl &)
{
    return {};
}

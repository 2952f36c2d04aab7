#pragma once

#include "traffic/interception/weburlrequestinterceptor.h"

#include <QJsonArray>
#include <QUrl>

#include <memory>

// The captured API responses of the page's social platform, read back from the
// body store and checked against their recorded size and SHA-256. Any thread.
QJsonArray readCapturedSocialResponses(
    const std::shared_ptr<WebUrlRequestInterceptor::CaptureState> &state, const QUrl &page);

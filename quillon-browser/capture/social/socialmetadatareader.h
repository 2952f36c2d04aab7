#pragma once

#include <QJsonArray>
#include <QUrl>

#include <functional>

// Gives the social API responses captured for a page: what the request
// interceptor saw, read from a snapshot so a capture can ask from any thread.
using SocialMetadataReader = std::function<QJsonArray(const QUrl &page)>;

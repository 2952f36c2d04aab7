#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// Which captured responses belong to the API calls through which Facebook,
// Instagram and TikTok pages load their posts and profiles.

// The registrable domain of the URL's platform ("facebook.com", "instagram.com",
// "tiktok.com"); empty for any other host or a scheme other than http(s).
QString socialPlatformOf(const QUrl &url);
// A platform API path whose response may be kept for the social metadata reader.
bool isSocialApiUrl(const QUrl &url);
bool isFacebookRouteDefinitionUrl(const QUrl &url);
// An http(s) URL on a TikTok host, on its default port and without user information.
bool isTikTokUrl(const QUrl &url);
// Indexes into urls (oldest first), newest first; on a TikTok page the post and
// profile detail calls come first, then the recommendations, then the rest.
QList<int> orderSocialCandidates(const QList<QUrl> &urls, const QUrl &page);

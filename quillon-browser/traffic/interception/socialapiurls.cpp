/*
 * Classifies URLs by scheme, host and path, and puts captured URLs into the order in which they
 * should be read. The functions keep no state, so their answers depend on their arguments alone.
 * socialPlatformOf looks only at scheme and host, while isPlainUrlOn also turns away invalid URLs
 * and those with user information. orderSocialCandidates uses the stricter TikTok test for both
 * the page and each candidate.
 */
#include "socialapiurls.h"

#include <QStringList>

namespace {

const QString Facebook = QStringLiteral("facebook.com");
const QString Instagram = QStringLiteral("instagram.com");
const QString TikTok = QStringLiteral("tiktok.com");

bool isWebScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

bool belongsTo(const QString &host, const QString &domain)
{
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

QString lowerHost(const QUrl &url)
{
    return url.host(QUrl::FullyDecoded).toLower();
}

// A valid http(s) URL without user information on a host of the domain.
bool isPlainUrlOn(const QUrl &url, const QString &domain)
{
    return url.isValid() && url.userInfo().isEmpty() && isWebScheme(url)
           && belongsTo(lowerHost(url), domain);
}

// 0: post and profile details, 1: recommendations, 2: everything else.
int tikTokGroup(const QUrl &url)
{
    // One trailing slash is dropped first, so /api/user/detail/ lands in group 0 just like
    // /api/user/detail.
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/api/item/detail") || path == QLatin1String("/api/post/item_list")
        || path == QLatin1String("/api/user/detail"))
        return 0;
    if (path == QLatin1String("/api/recommend/item_list"))
        return 1;
    return 2;
}

} // namespace

QString socialPlatformOf(const QUrl &url)
{
    if (!isWebScheme(url))
        return {};
    const QString host = lowerHost(url);
    for (const QString &domain : {Facebook, Instagram, TikTok}) {
        if (belongsTo(host, domain))
            return domain;
    }
    return {};
}

bool isFacebookRouteDefinitionUrl(const QUrl &url)
{
    if (!isPlainUrlOn(url, Facebook))
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    return path == QLatin1String("/ajax/route-definition")
           || path == QLatin1String("/ajax/route-definition/");
}

bool isSocialApiUrl(const QUrl &url)
{
    // A path such as /api/ exists on many sites, so the host must belong to a platform before the
    // path counts.
    if (socialPlatformOf(url).isEmpty())
        return false;
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(QLatin1String("/api/")) || isFacebookRouteDefinitionUrl(url)
           || path == QLatin1String("/graphql/query")
           || path.startsWith(QLatin1String("/graphql/"));
}

bool isTikTokUrl(const QUrl &url)
{
    // QUrl answers -1 when the URL names no port.
    const int port = url.port();
    return isPlainUrlOn(url, TikTok) && (port == -1 || port == 80 || port == 443);
}

QList<int> orderSocialCandidates(const QList<QUrl> &urls, const QUrl &page)
{
    const bool tikTokPage = isTikTokUrl(page);
    QList<int> groups[3];
    // Walking from the end keeps each group newest first. On a TikTok page, the URLs detail,
    // recommendation, detail (indexes 0, 1, 2) give 2, 0, 1; on other pages everything falls into
    // group 2 and the result is 2, 1, 0.
    for (int index = int(urls.size()) - 1; index >= 0; --index) {
        const QUrl &url = urls.at(index);
        groups[tikTokPage && isTikTokUrl(url) ? tikTokGroup(url) : 2].append(index);
    }
    return groups[0] + groups[1] + groups[2];
}

#include "osint/scrapper.h"

#include "foundation/util.h"

#include <QDebug>

namespace {

// The sites' domain names, looked for in a page's host in this order.
const QString FacebookDomain = QStringLiteral("facebook.com");
const QString InstagramDomain = QStringLiteral("instagram.com");
// Telegram's web client is served under this domain.
const QString TelegramDomain = QStringLiteral("telegram.org");
const QString TikTokDomain = QStringLiteral("tiktok.com");

} // namespace

void Scrapper::scrap(const QString &html, const QString &url)
{
    // The page source is reported again and again while a page settles.
    if (hasLast && url == lastUrl && html == lastHtml) {
        qDebug().noquote() << "Scrapper::scrap skipped unchanged HTML";
        return;
    }
    lastHtml = html;
    lastUrl = url;
    hasLast = true;

    const QString host = Util::getDomain(url);
    qDebug().noquote() << "Scrapper::scrap" << host << html.size();
    if (host.contains(FacebookDomain)) {
        scrapFacebook(html);
    } else if (host.contains(InstagramDomain)) {
        scrapInsta(html, instagramFollowers);
        scrapInstaPosts(html);
    } else if (host.contains(TelegramDomain)) {
        scrapTelegram(html, telegramSubscribers);
    } else if (host.contains(TikTokDomain)) {
        scrapTikTokPosts(html);
    }
}

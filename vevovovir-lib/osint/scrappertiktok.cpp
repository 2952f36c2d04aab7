#include "osint/scrapper.h"

#include "osint/postthumbnail.h"

namespace {

const QString Origin = QStringLiteral("https://www.tiktok.com");
const QString FeedMarker = QStringLiteral("recommend-list-item-container");
const QString GridMarker = QStringLiteral("DivItemContainerV2");
const QString LinkAttribute = QStringLiteral("href=\"");
const QString AbsoluteLink = QStringLiteral("href=\"https://www.tiktok.com/");
const QString AbsoluteMusicLink = QStringLiteral("href=\"https://www.tiktok.com/music/");
const QString VideoPath = QStringLiteral("/video/");
const QString FeedPlayerMarker = QStringLiteral("xgwrapper-0-");
// Where the site serves its images from.
const QStringList ImageHosts = {QStringLiteral("tiktokcdn.com"), QStringLiteral("tiktokcdn-us.com"),
                                QStringLiteral("tiktokcdn-eu.com")};

// The text after the first marker up to the next double quote (the rest when
// there is none); null when marker does not occur.
QString textAfter(const QString &text, const QString &marker)
{
    const qsizetype found = text.indexOf(marker);
    if (found < 0)
        return QString();
    const qsizetype start = found + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start);
    return end < 0 ? text.sliced(start) : text.sliced(start, end - start);
}

// A grid item links to its video under the author's page: the post's address
// is that page's video address, as the feed gives it.
QString gridAddressPrefix(const QString &post)
{
    const QString path = textAfter(post, AbsoluteLink);
    const qsizetype video = path.indexOf(VideoPath);
    if (video < 0)
        return QString();
    return Origin + QLatin1Char('/') + path.first(video) + VideoPath;
}

} // namespace

void Scrapper::scrapTikTokPosts(const QString &html)
{
    // A page with both is a feed whose items carry grid classes.
    const bool feed = html.contains(FeedMarker);
    if (!feed && !html.contains(GridMarker))
        return;
    scrapPostElements(html, feed ? FeedMarker : GridMarker, QStringLiteral("div"), Origin,
                      [this, feed](const QString &post) { validateTikTokPost(post, !feed); });
}

bool Scrapper::validateTikTokPost(const QString &post, const bool &profileGrid)
{
    QString prefix;
    qsizetype kept = -1;
    if (profileGrid) {
        prefix = gridAddressPrefix(post);
        const qsizetype video = post.indexOf(VideoPath);
        if (video >= 0)
            kept = video + VideoPath.size();
    } else if (const qsizetype player = post.indexOf(FeedPlayerMarker); player >= 0) {
        kept = player + FeedPlayerMarker.size();
    } else if (const qsizetype music = post.indexOf(AbsoluteMusicLink); music >= 0) {
        prefix = Origin + QStringLiteral("/music/");
        kept = music + AbsoluteMusicLink.size();
    }
    if (kept < 0)
        return false;
    if (prefix.isEmpty() && post.contains(LinkAttribute))
        prefix = textAfter(post, LinkAttribute) + VideoPath;
    const qsizetype end = post.indexOf(QLatin1Char('"'), kept);
    if (end <= kept)
        return false;
    const QString id = post.sliced(kept, end - kept);
    if (!posts.contains(id)) {
        posts.insert(id, {id, prefix + id, post,
                          PostThumbnail::fetch(post, post.lastIndexOf(QStringLiteral("<img ")),
                                               ImageHosts, networkGetter)});
    }
    return true;
}

#include "osint/scrapper.h"

#include "osint/postthumbnail.h"

namespace {

const QString ListHeader = QStringLiteral("counter,href,id,name");
const QString AnchorMarker = QStringLiteral("<a class=\"");
const QString LinkAttribute = QStringLiteral("href=\"");
const QString SpanEnd = QStringLiteral("</span>");
const QString NestedSpanEnd = QStringLiteral("</span></span>");

// The address of the anchor's first link; null when the page ends inside it.
QString anchorLink(const QString &part)
{
    const qsizetype start = part.indexOf(LinkAttribute);
    if (start < 0)
        return QString();
    const qsizetype linkStart = start + LinkAttribute.size();
    // Searched from the link's second character, as the site's own links never start with a quote.
    const qsizetype end = part.indexOf(QLatin1Char('"'), linkStart + 1);
    return end < 0 ? QString() : part.sliced(linkStart, end - linkStart);
}

// The text of the first span, which ends at spanEnd.
QString userName(const QString &part, qsizetype spanEnd)
{
    const qsizetype tagEnd = spanEnd > 0 ? part.lastIndexOf(QLatin1Char('>'), spanEnd - 1) : -1;
    if (tagEnd >= 0)
        return part.sliced(tagEnd + 1, spanEnd - tagEnd - 1);
    const qsizetype start = spanEnd + 11;
    const qsizetype end = part.indexOf(QLatin1Char('<'), spanEnd + 12);
    if (start >= part.size())
        return QString();
    return end < 0 ? part.sliced(start) : part.sliced(start, end - start);
}

// The text closing the first pair of nested spans after the user name.
QString displayName(QStringView rest)
{
    const qsizetype end = rest.indexOf(NestedSpanEnd);
    if (end <= 0)
        return QString();
    const qsizetype tagEnd = rest.lastIndexOf(QLatin1Char('>'), end - 1);
    return rest.sliced(tagEnd + 1, end - tagEnd - 1).toString();
}

} // namespace

void Scrapper::scrapInsta(const QString &html, data &list)
{
    list.header = ListHeader;
    const QStringList parts = html.split(AnchorMarker);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts.at(i);
        // A page cut inside the anchor gives no whole row.
        if (!part.contains(QStringLiteral("</a>")))
            continue;
        part.remove(QStringLiteral("</div>"));
        const QString link = anchorLink(part);
        if (link == QLatin1String("#"))
            continue;
        const qsizetype spanEnd = part.indexOf(SpanEnd);
        if (spanEnd < 0)
            continue;
        const QString user = userName(part, spanEnd);
        // Only an account's own link names it; other anchors carry other text.
        if (user.isEmpty() || !link.contains(user))
            continue;
        list.add(user, {link, user, displayName(QStringView(part).sliced(spanEnd))});
    }
}

namespace {

const QString Origin = QStringLiteral("https://www.instagram.com");
const QString ArticleMarker = QStringLiteral("<article class=");
const QString RelativePostLink = QStringLiteral("href=\"/p/");
const QString AbsolutePostLink = QStringLiteral("href=\"https://www.instagram.com/p/");
// Where the site serves its images from.
const QStringList ImageHosts = {QStringLiteral("cdninstagram.com"), QStringLiteral("fbcdn.net")};

} // namespace

void Scrapper::scrapInstaPosts(const QString &html)
{
    const auto validate = [this](const QString &post) { validateInstaPost(post); };
    if (html.contains(ArticleMarker))
        scrapPostElements(html, ArticleMarker, QStringLiteral("article"), Origin, validate);
    else
        scrapPostElements(html, RelativePostLink, QStringLiteral("a"), Origin, validate);
}

bool Scrapper::validateInstaPost(const QString &post)
{
    const qsizetype link = post.indexOf(AbsolutePostLink);
    if (link < 0)
        return false;
    const qsizetype start = link + AbsolutePostLink.size();
    const qsizetype end = post.indexOf(QLatin1Char('/'), start);
    if (end <= start)
        return false;
    const QString shortcode = post.sliced(start, end - start);
    if (!posts.contains(shortcode)) {
        posts.insert(shortcode,
                     {shortcode, Origin + QStringLiteral("/p/") + shortcode, post,
                      PostThumbnail::fetch(post, post.indexOf(QStringLiteral("<img ")),
                                           ImageHosts, networkGetter)});
    }
    return true;
}

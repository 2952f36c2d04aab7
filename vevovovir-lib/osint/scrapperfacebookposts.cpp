#include "osint/scrapper.h"

#include "foundation/hash.h"

#include <QCryptographicHash>

namespace {

const QString FeedMarker = QStringLiteral("role=\"feed\"");
const QString ArticleMarker = QStringLiteral("role=\"article\"");
const QString LinkRoleMarker = QStringLiteral("\" role=\"link\" tabindex=");
const QString PostsMarker = QStringLiteral("/posts/");
const QString PostIdMarker = QStringLiteral("post_id=");
const QString Div = QStringLiteral("div");
const QString PlainDiv = QStringLiteral("<div>");

// The address that a part preceding a link's role ends with: the text after its
// last double quote; null when it has none.
QString linkAddress(const QString &part)
{
    const qsizetype quote = part.lastIndexOf(QLatin1Char('"'));
    return quote < 0 ? QString() : part.mid(quote + 1);
}

} // namespace

void Scrapper::scrapFacebookPosts(const QString &html)
{
    const qsizetype feed = html.indexOf(FeedMarker);
    if (feed >= 0) {
        const qsizetype start = feed + FeedMarker.size();
        const qsizetype next = html.indexOf(FeedMarker, start);
        QString text = html.mid(start, next < 0 ? -1 : next - start);
        text.remove(QStringLiteral("<!--$-->"));
        const qsizetype div = text.indexOf(PlainDiv);
        if (div < 0)
            return;
        text = text.mid(div + PlainDiv.size());
        if (text.startsWith(QStringLiteral("<div"))) {
            const qsizetype inner = text.indexOf(PlainDiv);
            if (inner < 0)
                return;
            const QString separator = text.left(inner + PlainDiv.size());
            const QStringList segments = text.split(separator);
            for (qsizetype i = 0; i < segments.size(); ++i) {
                QString fragment = separator + segments.at(i);
                // The feed's last post runs on into the rest of the page.
                if (i == segments.size() - 1) {
                    int length = int(fragment.size());
                    fixTag(fragment, Div, length);
                    fragment.truncate(length);
                }
                validateFacebookPost(fragment);
            }
        }
    }

    QStringView view = html;
    for (qsizetype article = view.indexOf(ArticleMarker); article >= 0;
         article = view.indexOf(ArticleMarker)) {
        const qsizetype open = view.lastIndexOf(QLatin1Char('<'), article);
        if (open < 0)
            return;
        view = view.sliced(open);
        int length = 0;
        fixTag(view, Div, length);
        if (length <= 0)
            return;
        validateFacebookPost(view.first(length).toString());
        view = view.sliced(length);
    }
}

bool Scrapper::validateFacebookPost(const QString &post)
{
    const QStringList parts = post.split(LinkRoleMarker);
    if (parts.size() < 2)
        return false;
    QString postId;
    QString postUrl;
    QString firstLink;
    for (const QString &part : parts) {
        QString candidate = linkAddress(part);
        if (candidate.isNull())
            continue;
        candidate.replace(QStringLiteral("multi_permalinks="), PostIdMarker);
        if (firstLink.isNull())
            firstLink = candidate;
        if (candidate.contains(PostsMarker) || candidate.contains(PostIdMarker))
            postId = idFromUrl(candidate, QStringLiteral("posts/"));
        if (!postId.isEmpty()) {
            postUrl = candidate;
            break;
        }
    }
    SocialPost::data entry;
    entry.id = postId;
    entry.html = post;
    // Without an identifier the post's first link stands for its address: the
    // text after the last link is no address at all.
    entry.url = postId.isEmpty() ? firstLink : postUrl;
    const QString key = postId.isEmpty()
                            ? Hash::Checksum(post.toUtf8(), QCryptographicHash::Md5)
                            : postId;
    posts.insert(key, entry);
    return true;
}

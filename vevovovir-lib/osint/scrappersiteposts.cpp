#include "osint/scrapper.h"

namespace {

const QString RelativeLink = QStringLiteral("href=\"/");

} // namespace

void Scrapper::scrapPostElements(const QString &html, const QString &marker,
                                 const QString &tag, const QString &origin,
                                 const std::function<void(const QString &)> &validate)
{
    const QString absoluteLink = QStringLiteral("href=\"") + origin + QLatin1Char('/');
    const QString closingTag = QStringLiteral("</") + tag + QLatin1Char('>');
    for (qsizetype found = html.indexOf(marker); found >= 0;) {
        const qsizetype start = html.lastIndexOf(QLatin1Char('<'), found);
        if (start < 0)
            return;
        int length = 0;
        fixTag(QStringView(html).sliced(start), tag, length);
        if (length == 0)
            return;
        QString post = html.sliced(start, length);
        // An element that never closes was cut off with the page: no whole post.
        if (post.endsWith(closingTag)) {
            post.replace(RelativeLink, absoluteLink);
            validate(post);
        }
        // An element cut off before the marker would be found again forever.
        found = html.indexOf(marker, qMax(start + length, found + 1));
    }
}

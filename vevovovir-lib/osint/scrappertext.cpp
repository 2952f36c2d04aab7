#include "osint/scrapper.h"

#include <QDebug>

namespace {

// Removed in front of a Facebook address, so that what remains starts with its path.
const QString FacebookWwwPrefix = QStringLiteral("www.facebook.com/");

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
           || c == QLatin1Char(':') || c == QLatin1Char('.');
}

} // namespace

void Scrapper::fixTag(QStringView html, const QString &tag, int &length)
{
    // An empty tag would be found at every position and never end the search.
    if (tag.isEmpty() || !html.startsWith(QLatin1Char('<'))
        || !html.sliced(1).startsWith(tag)) {
        qCritical().noquote() << "scrapper html fixtag content is not starting with key";
        return;
    }
    const qsizetype tagSize = tag.size();
    int depth = 1;
    length = int(tagSize + 1);
    // Only "<name" and "</name" ending with the name are elements of their
    // own: a path such as href="/abc" or a longer name such as <abbr> would
    // otherwise end or open an "a" element.
    for (qsizetype p = html.indexOf(tag, tagSize + 1); p >= 0;
         p = html.indexOf(tag, p + tagSize)) {
        const QChar before = html.at(p - 1);
        const qsizetype after = p + tagSize;
        const bool wholeName = after >= html.size() || !isNameCharacter(html.at(after));
        if (wholeName && before == QLatin1Char('<'))
            ++depth;
        else if (wholeName && before == QLatin1Char('/') && html.at(p - 2) == QLatin1Char('<'))
            --depth;
        length = int(p + tagSize);
        if (depth == 0) {
            // Past the ">" of the closing tag, but never past the text, so that
            // callers can cut the element out of the same view.
            length = int(qMin(p + tagSize + 1, html.size()));
            return;
        }
    }
    qCritical().noquote() << "scrapper html fixtag key not found";
}

QString Scrapper::idFromHref(const QString &href)
{
    QString result = href;
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    const qsizetype slash = result.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? result : result.mid(slash + 1);
}

QString Scrapper::idFromUrl(const QString &url, const QString &marker)
{
    QString result = url;
    result.remove(QStringLiteral("https://"));
    result.remove(FacebookWwwPrefix);
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    const QString idKey = QStringLiteral("id=");
    if (result.contains(marker)) {
        result = result.mid(result.indexOf(marker));
        result.remove(marker);
    } else if (result.contains(idKey)) {
        result = result.mid(result.indexOf(idKey) + idKey.size());
    }
    // A separator at the very start is kept: cutting there would leave nothing.
    for (const QChar separator : {u'&', u'%', u'?', u'/'}) {
        const qsizetype position = result.indexOf(separator);
        if (position > 0)
            result.truncate(position);
    }
    return result;
}

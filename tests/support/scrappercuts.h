#pragma once

#include "scrapperprobe.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A parser of Scrapper run on a page cut off at every step-th position, as a
// page snapshot taken mid-load is: it must give only whole rows and posts.
// Header only: the support library does not link the forensics library.
namespace ScrapperCuts {

using Parse = std::function<void(Scrapper &, const QString &)>;

// The first cut whose list holds a row not in whole, described; empty when none.
inline QString partialRow(const QString &page, const Parse &parse, ScrapperProbe::List list,
                          const QList<QStringList> &whole, qsizetype step = 1)
{
    for (qsizetype length = 0; length <= page.size(); length += step) {
        Scrapper scrapper;
        parse(scrapper, page.first(length));
        for (const QStringList &row : std::as_const(ScrapperProbe::list(scrapper, list).rows)) {
            if (!whole.contains(row))
                return QStringLiteral("cut at %1 gave %2").arg(length).arg(row.join(u'|'));
        }
    }
    return QString();
}

// The first cut giving a post that the whole page does not give alike; empty
// when none. Thumbnails are not fetched.
inline QString partialPost(const QString &page, const Parse &parse, qsizetype step = 1)
{
    const auto noImage = [](const QUrl &) { return QByteArray(); };
    Scrapper full;
    full.setNetworkGetter(noImage);
    parse(full, page);
    const auto whole = ScrapperProbe::posts(full);
    for (qsizetype length = 0; length <= page.size(); length += step) {
        Scrapper scrapper;
        scrapper.setNetworkGetter(noImage);
        parse(scrapper, page.first(length));
        const auto posts = ScrapperProbe::posts(scrapper);
        for (auto post = posts.cbegin(); post != posts.cend(); ++post) {
            const SocialPost::data expected = whole.value(post.key());
            if (expected.url != post->url || expected.html != post->html)
                return QStringLiteral("cut at %1 gave %2").arg(length).arg(post.key());
        }
    }
    return QString();
}

} // namespace ScrapperCuts

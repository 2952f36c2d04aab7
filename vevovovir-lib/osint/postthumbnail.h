#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The thumbnail image of a scraped post: the address in the post's image tag,
// fetched only from the image hosts of the post's site and only as a
// successful answer, so that neither a planted address nor an error page ends
// up in the evidence. GUI thread: the fetch turns a local event loop.
class VEVOVOVIRLIB_EXPORT PostThumbnail
{
public:
    using Getter = std::function<QByteArray(const QUrl &)>;

    static constexpr int DefaultTimeoutMs = 20000;
    // A thumbnail is small; anything larger is not one.
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

    // The unescaped source of the image tag at position in html; invalid when
    // the tag has no complete source attribute.
    static QUrl imageAddress(const QString &html, qsizetype position);
    // http or https, and the host one of hosts or a subdomain of one.
    static bool isAllowed(const QUrl &url, const QStringList &hosts);
    // GET of url; the body of a 2xx answer that arrived whole within the
    // time-out, otherwise empty. Redirects are not followed.
    static QByteArray get(const QUrl &url, int timeoutMs = DefaultTimeoutMs);
    // The thumbnail of the image tag at position in html, through getter when
    // set, otherwise by get(); empty when the address is missing or not allowed.
    static QByteArray fetch(const QString &html, qsizetype position, const QStringList &hosts,
                            const Getter &getter);
};

/*
 * Reduces a URL to a short text by testing the special cases first and the general one last. Web
 * schemes keep their origin; a mailto address, for example, becomes "mailto:(redacted)".
 */
#include "redactedorigin.h"

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
           || scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

QString webOrigin(const QUrl &url, const QString &scheme)
{
    if (url.host().isEmpty())
        return scheme + QLatin1String(":(no-host)");
    // Built afresh so nothing but scheme, host and port can slip through.
    QUrl origin;
    origin.setScheme(scheme);
    origin.setHost(url.host(QUrl::FullyEncoded), QUrl::TolerantMode);
    // port() is -1 when the URL names none, and setting -1 leaves it out; an explicit 8080 stays
    // visible.
    origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

} // namespace

QString redactedOrigin(const QUrl &url)
{
    if (url.isEmpty())
        return QStringLiteral("(empty)");
    if (!url.isValid())
        return QStringLiteral("(invalid)");
    const QString scheme = url.scheme().toLower();
    if (isWebScheme(scheme))
        return webOrigin(url, scheme);
    // Compared as a whole URL, so about:blank with a query or fragment falls through to the
    // redacted form.
    if (url == QUrl(QStringLiteral("about:blank")))
        return QStringLiteral("about:blank");
    if (scheme.isEmpty())
        return QStringLiteral("(relative-url-redacted)");
    return scheme + QLatin1String(":(redacted)");
}

/*
 * Decides by URL alone whether a request may go out on the I2P route. It is a list of what is
 * allowed: a URL passes if it meets one of three tests, and whatever meets none is refused. The
 * host is normalised once in isPublicNamedWebUrl, and the helpers above it depend on that.
 */
#include "i2prequestguard.h"

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <algorithm>

namespace {

// True for empty text, so a last label of just "0x" counts as a number.
bool allOf(const QString &text, bool (*accepts)(QChar))
{
    return std::all_of(text.cbegin(), text.cend(), accepts);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Lower case is enough because the host has been lowered before.
bool isAsciiHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

// The engine reads a host whose last label is a number (decimal, octal or
// "0x" hex) as an IPv4 address: "127.1" and "0x7f.1" reach 127.0.0.1. The host
// is lower case without trailing dots.
bool endsInNumber(const QString &host)
{
    const QString last = host.section(QLatin1Char('.'), -1);
    if (last.isEmpty())
        return false;
    if (last.startsWith(QLatin1String("0x")))
        return allOf(last.mid(2), isAsciiHexDigit);
    return allOf(last, isAsciiDigit);
}

bool isAddress(const QString &host)
{
    // QHostAddress recognises full literals; endsInNumber adds short and hexadecimal forms.
    return !QHostAddress(host).isNull() || endsInNumber(host);
}

bool isLocalOrOverlayName(const QString &host)
{
    // The leading dot keeps a name such as "mylocal.org" or "notlocal" from matching.
    return host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))
           || host.endsWith(QLatin1String(".local")) || host.endsWith(QLatin1String(".onion"));
}

} // namespace

bool isEngineLocalScheme(const QString &scheme)
{
    return scheme == QLatin1String("about") || scheme == QLatin1String("qrc")
           || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

bool isLocalFileUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty())
        return false;
    // Decoding comes first, so "/%5Cserver" becomes "//server" and is refused as a network share.
    const QString path = url.path(QUrl::FullyDecoded).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//"));
}

bool isPublicNamedWebUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))
        return false;
    QString host = url.host(QUrl::FullyDecoded).toLower();
    // Must precede the name checks: "name.onion." would not match the ".onion" ending.
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    // The dot requirement also refuses single-label names and "::1".
    return host.contains(QLatin1Char('.')) && !isLocalOrOverlayName(host) && !isAddress(host);
}

bool isAllowedOnI2pRoute(const QUrl &url)
{
    return isEngineLocalScheme(url.scheme()) || isLocalFileUrl(url) || isPublicNamedWebUrl(url);
}

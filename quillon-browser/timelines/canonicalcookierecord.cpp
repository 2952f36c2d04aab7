/*
 * Only utcIsoText computes its answer; the other functions return empty values whatever they are
 * given.
 */
#include "timelines/canonicalcookierecord.h"

#include "enginebridge/enginecookie.h"

CanonicalCookieRecord makeCanonicalCookieRecord(const EngineCookie &)
{
    return {};
}

QJsonObject canonicalCookieToJson(const CanonicalCookieRecord &)
{
    return {};
}

QString sameSiteName(int)
{
    return {};
}

QString priorityName(int)
{
    return {};
}

QString sourceSchemeName(int)
{
    return {};
}

QString sourceTypeName(int)
{
    return {};
}

QString cookieBytesText(const QByteArray &)
{
    return {};
}

QString utcIsoText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    // For example, 12:30:00.500 at +02:00 ends as 10:30:00.500Z, so times from different zones can
    // be compared as text.
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray cookieIdentityKey(const CanonicalCookieRecord &)
{
    return {};
}

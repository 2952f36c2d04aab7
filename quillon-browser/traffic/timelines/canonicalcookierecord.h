#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

class EngineCookie;

// One cookie as the cookie timeline records it: the engine bridge's cookie with every
// attribute its source gives. Name, value and path are kept as bytes (also in base64 in the
// JSON form); the fidelity members say which bytes are the engine's own and which passed
// through text, and fields the source cannot give are listed and written as JSON null.
struct CanonicalCookieRecord
{
    QByteArray name;
    QByteArray value;
    QString domain;
    QString path;
    QByteArray pathBytes;
    QDateTime creationTime;
    QDateTime expirationTime;
    QDateTime lastAccessTime;
    QDateTime lastUpdateTime;
    qint64 creationMicroseconds = 0;
    qint64 expirationMicroseconds = 0;
    qint64 lastAccessMicroseconds = 0;
    qint64 lastUpdateMicroseconds = 0;
    bool persistent = false;
    bool sessionCookie = true;
    bool secureAttribute = false;
    bool effectiveSecure = false;
    bool httpOnly = false;
    bool domainCookie = false;
    bool hostCookie = false;
    QString sameSite;
    QString priority;
    QString sourceScheme;
    int sourcePort = -1;
    QString sourceType;
    bool partitioned = false;
    QString partitionTopLevelSite;
    QString partitionSiteDebugString;
    bool partitionSiteOpaque = false;
    bool partitionHasCrossSiteAncestor = false;
    bool partitionHasNonce = false;
    QString partitionNonce;
    bool partitionFromScript = false;
    bool partitionSerializable = false;
    bool partitionForbidsUnpartitionedCookieAccess = false;
    QByteArray equivalenceKey;
    QByteArray strictUniqueKey;
    QByteArray rawForm;
    QString metadataFidelity = QStringLiteral("reduced-qt-qnetworkcookie");
    // JSON member names the source could not supply, in record order.
    QStringList unavailableFields;
    // JSON member name to how the value was obtained, for every member that is not the
    // engine's exact value (unavailable ones included).
    QMap<QString, QString> fieldFidelity;
};

CanonicalCookieRecord makeCanonicalCookieRecord(const EngineCookie &cookie);
QJsonObject canonicalCookieToJson(const CanonicalCookieRecord &record);

QString sameSiteName(int sameSite);
QString priorityName(int priority);
QString sourceSchemeName(int sourceScheme);
QString sourceTypeName(int sourceType);

// The bytes as text when they are valid UTF-8, else "base64:" and their base64; empty for
// empty bytes.
QString cookieBytesText(const QByteArray &bytes);
// UTC, ISO 8601 with milliseconds and "Z"; empty for an invalid date-time.
QString utcIsoText(const QDateTime &dateTime);

// The key a cookie is tracked by within its profile: the equivalence key, else the strict
// unique key, else the length-prefixed case-folded domain, path and name.
QByteArray cookieIdentityKey(const CanonicalCookieRecord &record);

/*
 * Builds cookie records from two sources and notes, field by field, how each value falls short of
 * the engine's own. Both factories fill the members and then write the fidelity map, which
 * strictUniqueKey, unavailableFields and fidelityMarks read later. A field missing from that map
 * counts as exact, so a new source has to mark whatever it cannot give. markSetByHttpResponse
 * belongs after a factory, because it replaces the "sourceType" entry the factory wrote.
 */
#include "enginebridge/enginecookie.h"

#include <QHash>
#include <QJsonValue>
#include <cmath>

const QString EngineCookie::Unavailable = QStringLiteral("unavailable");
const QString EngineCookie::Reencoded = QStringLiteral("reencoded-utf8");
const QString EngineCookie::MillisecondPrecision = QStringLiteral("millisecond-precision");
const QString EngineCookie::InferredFromSetCookie = QStringLiteral("inferred-from-set-cookie");
const QString EngineCookie::QtStoreSignal = QStringLiteral("qt-cookie-store-signal");
const QString EngineCookie::DevToolsCookieList = QStringLiteral("devtools-network-cookie");

namespace {

// Fields neither source gives on this engine.
const QStringList neverAvailable = {
    QStringLiteral("creationDate"),
    QStringLiteral("lastAccessDate"),
    QStringLiteral("lastUpdateDate"),
    QStringLiteral("creationTimeMicrosecondsSinceUnixEpoch"),
    QStringLiteral("lastAccessTimeMicrosecondsSinceUnixEpoch"),
    QStringLiteral("lastUpdateTimeMicrosecondsSinceUnixEpoch"),
    QStringLiteral("isSecure"),
    QStringLiteral("sourceType"),
    QStringLiteral("partitionKeyHasCrossSiteAncestor"),
    QStringLiteral("partitionKeyHasNonce"),
    QStringLiteral("partitionKeyNonce"),
    QStringLiteral("partitionKeyFromScript"),
    QStringLiteral("partitionKeyForbidsUnpartitionedCookieAccess"),
};

// What the Qt store's QNetworkCookie leaves out besides: it has a SameSite member, but the
// store leaves it at its default whatever the cookie's attribute.
const QStringList missingFromQtSignal = {
    QStringLiteral("sameSite"),
    QStringLiteral("priority"),
    QStringLiteral("sourceScheme"),
    QStringLiteral("sourcePort"),
    QStringLiteral("isPartitioned"),
    QStringLiteral("partitionKeyTopLevelSite"),
    QStringLiteral("partitionKeySiteDebugString"),
    QStringLiteral("partitionKeySiteIsOpaque"),
    QStringLiteral("partitionKeyIsSerializable"),
    QStringLiteral("strictUniqueKey"),
};

// The length in front keeps neighbouring fields apart: "ab" then "c" gives 2:ab1:c, while "a" then
// "bc" gives 1:a2:bc. An empty field still leaves its mark as 0: and so holds its place.
void appendField(QByteArray &key, const QByteArray &field)
{
    key += QByteArray::number(field.size());
    key += ':';
    key += field;
}

// The match is case-sensitive. A cookie without the attribute arrives here as an empty string and
// stays Unspecified, which is kept apart from an explicit None or Lax.
EngineCookie::SameSite sameSiteOf(const QString &text)
{
    if (text == QLatin1String("Strict"))
        return EngineCookie::SameSiteStrict;
    if (text == QLatin1String("Lax"))
        return EngineCookie::SameSiteLax;
    if (text == QLatin1String("None"))
        return EngineCookie::SameSiteNone;
    return EngineCookie::SameSiteUnspecified;
}

// Medium covers "Medium" itself as well as missing or unknown text, the same value a
// default-constructed cookie has.
EngineCookie::Priority priorityOf(const QString &text)
{
    if (text == QLatin1String("Low"))
        return EngineCookie::PriorityLow;
    if (text == QLatin1String("High"))
        return EngineCookie::PriorityHigh;
    return EngineCookie::PriorityMedium;
}

EngineCookie::SourceScheme sourceSchemeOf(const QString &text)
{
    if (text == QLatin1String("Secure"))
        return EngineCookie::SourceSchemeSecure;
    if (text == QLatin1String("NonSecure"))
        return EngineCookie::SourceSchemeNonSecure;
    return EngineCookie::SourceSchemeUnset;
}

} // namespace

EngineCookie EngineCookie::fromNetworkCookie(const QNetworkCookie &cookie)
{
    EngineCookie result;
    result.m_source = QtStoreSignal;
    result.m_name = cookie.name();
    result.m_value = cookie.value();
    result.m_domain = cookie.domain();
    result.m_path = cookie.path();
    result.m_persistent = !cookie.isSessionCookie();
    // Milliseconds are scaled up, so 1500 ms becomes 1500000 and the last three digits are 0. A
    // session cookie has no expiry date to convert and keeps 0.
    if (result.m_persistent)
        result.m_expiryMicroseconds = cookie.expirationDate().toMSecsSinceEpoch() * 1000;
    result.m_secure = cookie.isSecure();
    result.m_httpOnly = cookie.isHttpOnly();
    // "sourcePort" among these names is what makes strictUniqueKey return an empty key for a
    // cookie from this source.
    result.markUnavailable(neverAvailable + missingFromQtSignal);
    // The engine's path is UTF-8 bytes; the store hands it over as text.
    result.m_fieldFidelity.insert(QStringLiteral("pathBytes"), Reencoded);
    // A session cookie has no expiry that could be imprecise, so it gets neither entry.
    if (result.m_persistent) {
        result.m_fieldFidelity.insert(QStringLiteral("expirationDate"), MillisecondPrecision);
        result.m_fieldFidelity.insert(QStringLiteral("expirationTimeMicrosecondsSinceUnixEpoch"),
                                      MillisecondPrecision);
    }
    return result;
}

EngineCookie EngineCookie::fromDevTools(const QJsonObject &cookie)
{
    EngineCookie result;
    result.m_source = DevToolsCookieList;
    result.m_name = cookie.value(QLatin1String("name")).toString().toUtf8();
    result.m_value = cookie.value(QLatin1String("value")).toString().toUtf8();
    result.m_domain = cookie.value(QLatin1String("domain")).toString();
    result.m_path = cookie.value(QLatin1String("path")).toString();
    // A missing "session" reads as true: the object then becomes a session cookie instead of a
    // persistent one that expired in 1970.
    result.m_persistent = !cookie.value(QLatin1String("session")).toBool(true);
    if (result.m_persistent) {
        const double seconds = cookie.value(QLatin1String("expires")).toDouble();
        // The protocol gives seconds as a floating-point number. Rounding, not truncating, keeps a
        // product that lands just under a whole microsecond from losing one; 1.5 s becomes
        // 1500000.
        result.m_expiryMicroseconds = qint64(std::llround(seconds * 1e6));
    }
    result.m_secure = cookie.value(QLatin1String("secure")).toBool();
    result.m_httpOnly = cookie.value(QLatin1String("httpOnly")).toBool();
    result.m_sameSite = sameSiteOf(cookie.value(QLatin1String("sameSite")).toString());
    result.m_priority = priorityOf(cookie.value(QLatin1String("priority")).toString());
    result.m_sourceScheme = sourceSchemeOf(cookie.value(QLatin1String("sourceScheme")).toString());
    // -1 means that no port was given, which differs from a real port 0.
    result.m_sourcePort = cookie.value(QLatin1String("sourcePort")).toInt(-1);
    result.m_partitionKey = cookie.value(QLatin1String("partitionKey")).toString();
    result.m_partitionKeyOpaque = cookie.value(QLatin1String("partitionKeyOpaque")).toBool();
    // The scheme and port are not marked here, so strictUniqueKey gives a full key for these
    // cookies.
    result.markUnavailable(neverAvailable);
    // The protocol carries names, values and paths as JSON text: bytes that are not UTF-8
    // do not survive it.
    for (const QString &field : {QStringLiteral("name"), QStringLiteral("value"),
                                 QStringLiteral("pathBytes")})
        result.m_fieldFidelity.insert(field, Reencoded);
    return result;
}

// A cookie with an empty name is valid as long as it has a value; a default-constructed one is
// not.
bool EngineCookie::isValid() const
{
    return (!m_name.isEmpty() || !m_value.isEmpty()) && !m_domain.isEmpty();
}

QDateTime EngineCookie::expirationDate() const
{
    if (!m_persistent)
        return {};
    // The integer division drops whatever lies below the millisecond: 1700000000123456 becomes
    // 1700000000123 ms. The microsecond accessor still returns the full number.
    return QDateTime::fromMSecsSinceEpoch(m_expiryMicroseconds / 1000, Qt::UTC);
}

// The value is left out, so a cookie keeps its key when only its value changes.
QByteArray EngineCookie::equivalenceKey() const
{
    return lengthPrefixedKey(m_domain, pathBytes(), m_name);
}

QByteArray EngineCookie::lengthPrefixedKey(const QString &domain, const QByteArray &path,
                                           const QByteArray &name)
{
    QByteArray key;
    // Only the domain is folded; path and name stay case-sensitive. Sizes are taken after folding
    // and UTF-8 encoding: Example.com, / and id give 11:example.com1:/2:id. A leading dot is kept,
    // so a domain cookie and a host cookie of the same name get different keys.
    appendField(key, domain.toCaseFolded().toUtf8());
    appendField(key, path);
    appendField(key, name);
    return key;
}

QByteArray EngineCookie::strictUniqueKey() const
{
    // Testing the port alone is enough, because the source that lacks it lacks the scheme too and
    // marks both together.
    if (m_fieldFidelity.value(QStringLiteral("sourcePort")) == Unavailable)
        return {};
    QByteArray key = equivalenceKey();
    // A Secure scheme (2) with port 443 appends 1:23:443, read as "2" and then "443".
    appendField(key, QByteArray::number(int(m_sourceScheme)));
    appendField(key, QByteArray::number(m_sourcePort));
    return key;
}

// Priority, source scheme, port and partition key have no place in a QNetworkCookie and are lost,
// so converting back and forth does not restore the record.
QNetworkCookie EngineCookie::toNetworkCookie() const
{
    QNetworkCookie cookie(m_name, m_value);
    cookie.setDomain(m_domain);
    cookie.setPath(m_path);
    // Without an expiry date QNetworkCookie counts as a session cookie, which is how the
    // persistent flag carries over.
    if (m_persistent)
        cookie.setExpirationDate(expirationDate());
    cookie.setSecure(m_secure);
    cookie.setHttpOnly(m_httpOnly);
    switch (m_sameSite) {
    case SameSiteNone: cookie.setSameSitePolicy(QNetworkCookie::SameSite::None); break;
    case SameSiteLax: cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax); break;
    case SameSiteStrict: cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict); break;
    case SameSiteUnspecified: break;
    }
    return cookie;
}

QStringList EngineCookie::unavailableFields() const
{
    QStringList fields;
    // QMap iterates in key order, so the names come out sorted whatever order they were marked in.
    for (auto it = m_fieldFidelity.cbegin(); it != m_fieldFidelity.cend(); ++it) {
        if (it.value() == Unavailable)
            fields.append(it.key());
    }
    return fields;
}

EngineFidelityMarks EngineCookie::fidelityMarks() const
{
    // These six names share one mark of their own; other unavailable fields count as incomplete
    // metadata.
    static const QStringList times = {
        QStringLiteral("creationDate"), QStringLiteral("lastAccessDate"),
        QStringLiteral("lastUpdateDate"), QStringLiteral("creationTimeMicrosecondsSinceUnixEpoch"),
        QStringLiteral("lastAccessTimeMicrosecondsSinceUnixEpoch"),
        QStringLiteral("lastUpdateTimeMicrosecondsSinceUnixEpoch")};
    // Unavailable has no entry here, so it falls through to the default CookieMetadataIncomplete
    // in the lookup below, as would a new fidelity text that is not added to this table.
    static const QHash<QString, EngineFidelity> markOfText = {
        {Reencoded, EngineFidelity::CookieTextReencoded},
        {MillisecondPrecision, EngineFidelity::CookieExpiryMillisecondPrecision},
        {InferredFromSetCookie, EngineFidelity::CookieSourceTypeInferred},
    };
    EngineFidelityMarks marks;
    // Many fields fold into few marks, since addEngineFidelity skips repeats. An unavailable
    // "sourceType" adds CookieMetadataIncomplete; after markSetByHttpResponse it adds
    // CookieSourceTypeInferred instead.
    for (auto it = m_fieldFidelity.cbegin(); it != m_fieldFidelity.cend(); ++it) {
        if (it.value() == Unavailable && times.contains(it.key()))
            addEngineFidelity(marks, EngineFidelity::CookieTimesUnavailable);
        else
            addEngineFidelity(marks, markOfText.value(it.value(),
                                                      EngineFidelity::CookieMetadataIncomplete));
    }
    return marks;
}

void EngineCookie::markSetByHttpResponse()
{
    m_sourceType = SourceTypeHttp;
    // The insert replaces an earlier Unavailable entry, so the field also leaves
    // unavailableFields().
    m_fieldFidelity.insert(QStringLiteral("sourceType"), InferredFromSetCookie);
}

// Only the map changes; the members keep their values. A later insert for the same field wins, so
// the order of marking matters.
void EngineCookie::markUnavailable(const QStringList &fields)
{
    for (const QString &field : fields)
        m_fieldFidelity.insert(field, Unavailable);
}

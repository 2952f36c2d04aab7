#include "traffic/timelines/canonicalcookierecord.h"

#include "enginebridge/enginecookie.h"

#include <QJsonArray>
#include <QJsonValue>

#include <functional>
#include <vector>

namespace {

const QString StoreSignalFidelity = QStringLiteral("engine-bridge-qt-cookie-store-signal");
const QString DevToolsListFidelity = QStringLiteral("engine-bridge-devtools-cookie-list");
const QString OriginalBytes = QStringLiteral("engine-original-bytes");
const QString ReencodedText = QStringLiteral("reencoded-utf8-text");
const QString ReducedPathBytes = QStringLiteral("qt-string-reencoded-utf8");
const QString PartitionKeyMember = QStringLiteral("partitionKey");

using FieldReset = std::function<void(CanonicalCookieRecord &)>;

// Puts a record field back to its default, so that a field the source does not give is not
// shown as a fact (the bridge answers such accessors with placeholder values).
template <typename T>
FieldReset resetOf(T CanonicalCookieRecord::*member)
{
    return [member](CanonicalCookieRecord &record) {
        record.*member = CanonicalCookieRecord().*member;
    };
}

// One bridge accessor: the JSON members it fills and the record fields it sets.
struct SourceField
{
    QString accessor;
    QStringList members;
    FieldReset reset;
};

FieldReset resetBoth(FieldReset first, FieldReset second)
{
    return [first, second](CanonicalCookieRecord &record) {
        first(record);
        second(record);
    };
}

// In record order: unavailable fields are listed in this order.
const std::vector<SourceField> &sourceFields()
{
    using R = CanonicalCookieRecord;
    static const std::vector<SourceField> fields = {
        {"name", {"name", "nameBase64"}, resetOf(&R::name)},
        {"value", {"value", "valueBase64"}, resetOf(&R::value)},
        {"domain", {"domain"}, resetOf(&R::domain)},
        {"path", {"path"}, resetOf(&R::path)},
        {"pathBytes", {"pathBase64"}, resetOf(&R::pathBytes)},
        {"creationDate", {"creationUtc"}, resetOf(&R::creationTime)},
        {"expirationDate", {"expiresUtc"}, resetOf(&R::expirationTime)},
        {"lastAccessDate", {"lastAccessUtc"}, resetOf(&R::lastAccessTime)},
        {"lastUpdateDate", {"lastUpdateUtc"}, resetOf(&R::lastUpdateTime)},
        {"creationTimeMicrosecondsSinceUnixEpoch", {"creationTimeMicrosecondsSinceUnixEpoch"},
         resetOf(&R::creationMicroseconds)},
        {"expirationTimeMicrosecondsSinceUnixEpoch", {"expirationTimeMicrosecondsSinceUnixEpoch"},
         resetOf(&R::expirationMicroseconds)},
        {"lastAccessTimeMicrosecondsSinceUnixEpoch", {"lastAccessTimeMicrosecondsSinceUnixEpoch"},
         resetOf(&R::lastAccessMicroseconds)},
        {"lastUpdateTimeMicrosecondsSinceUnixEpoch", {"lastUpdateTimeMicrosecondsSinceUnixEpoch"},
         resetOf(&R::lastUpdateMicroseconds)},
        {"isPersistent", {"persistent", "sessionCookie"},
         resetBoth(resetOf(&R::persistent), resetOf(&R::sessionCookie))},
        {"secureAttribute", {"secureAttribute", "secure"}, resetOf(&R::secureAttribute)},
        {"isSecure", {"effectiveSecure"}, resetOf(&R::effectiveSecure)},
        {"isHttpOnly", {"httpOnly"}, resetOf(&R::httpOnly)},
        {"isDomainCookie", {"domainCookie"}, resetOf(&R::domainCookie)},
        {"isHostCookie", {"hostCookie"}, resetOf(&R::hostCookie)},
        {"sameSite", {"sameSite"}, resetOf(&R::sameSite)},
        {"priority", {"priority"}, resetOf(&R::priority)},
        {"sourceScheme", {"sourceScheme"}, resetOf(&R::sourceScheme)},
        {"sourcePort", {"sourcePort"}, resetOf(&R::sourcePort)},
        {"sourceType", {"sourceType"}, resetOf(&R::sourceType)},
        {"isPartitioned", {"partitioned"}, resetOf(&R::partitioned)},
        {"partitionKeyTopLevelSite", {"partitionKey.topLevelSite"},
         resetOf(&R::partitionTopLevelSite)},
        {"partitionKeySiteDebugString", {"partitionKey.siteDebugString"},
         resetOf(&R::partitionSiteDebugString)},
        {"partitionKeySiteIsOpaque", {"partitionKey.siteOpaque"},
         resetOf(&R::partitionSiteOpaque)},
        {"partitionKeyHasCrossSiteAncestor", {"partitionKey.hasCrossSiteAncestor"},
         resetOf(&R::partitionHasCrossSiteAncestor)},
        {"partitionKeyHasNonce", {"partitionKey.hasNonce"}, resetOf(&R::partitionHasNonce)},
        {"partitionKeyNonce", {"partitionKey.nonce"}, resetOf(&R::partitionNonce)},
        {"partitionKeyFromScript", {"partitionKey.fromScript"},
         resetOf(&R::partitionFromScript)},
        {"partitionKeyIsSerializable", {"partitionKey.serializable"},
         resetOf(&R::partitionSerializable)},
        {"partitionKeyForbidsUnpartitionedCookieAccess",
         {"partitionKey.forbidsUnpartitionedCookieAccess"},
         resetOf(&R::partitionForbidsUnpartitionedCookieAccess)},
        {"equivalenceKey", {"equivalenceKeyBase64"}, resetOf(&R::equivalenceKey)},
        {"strictUniqueKey", {"strictUniqueKeyBase64"}, resetOf(&R::strictUniqueKey)},
        {"toNetworkCookie", {"qtNetworkCookieRawFullBase64"}, resetOf(&R::rawForm)},
    };
    return fields;
}

QString metadataFidelityOf(const EngineCookie &cookie)
{
    if (cookie.metadataSource() == EngineCookie::QtStoreSignal)
        return StoreSignalFidelity;
    if (cookie.metadataSource() == EngineCookie::DevToolsCookieList)
        return DevToolsListFidelity;
    return CanonicalCookieRecord().metadataFidelity;
}

void fillIdentityAndFlags(CanonicalCookieRecord &record, const EngineCookie &cookie)
{
    record.name = cookie.name();
    record.value = cookie.value();
    record.domain = cookie.domain();
    record.path = cookie.path();
    record.pathBytes = cookie.pathBytes();
    record.creationTime = cookie.creationDate().toUTC();
    record.expirationTime = cookie.expirationDate().toUTC();
    record.lastAccessTime = cookie.lastAccessDate().toUTC();
    record.lastUpdateTime = cookie.lastUpdateDate().toUTC();
    record.creationMicroseconds = cookie.creationTimeMicrosecondsSinceUnixEpoch();
    record.expirationMicroseconds = cookie.expirationTimeMicrosecondsSinceUnixEpoch();
    record.lastAccessMicroseconds = cookie.lastAccessTimeMicrosecondsSinceUnixEpoch();
    record.lastUpdateMicroseconds = cookie.lastUpdateTimeMicrosecondsSinceUnixEpoch();
    record.persistent = cookie.isPersistent();
    record.sessionCookie = !record.persistent;
    record.secureAttribute = cookie.secureAttribute();
    record.effectiveSecure = cookie.isSecure();
    record.httpOnly = cookie.isHttpOnly();
    record.domainCookie = cookie.isDomainCookie();
    record.hostCookie = cookie.isHostCookie();
}

void fillSourceAndPartition(CanonicalCookieRecord &record, const EngineCookie &cookie)
{
    record.sameSite = sameSiteName(cookie.sameSite());
    record.priority = priorityName(cookie.priority());
    record.sourceScheme = sourceSchemeName(cookie.sourceScheme());
    record.sourcePort = cookie.sourcePort();
    record.sourceType = sourceTypeName(cookie.sourceType());
    record.partitioned = cookie.isPartitioned();
    record.partitionTopLevelSite = cookie.partitionKeyTopLevelSite();
    record.partitionSiteDebugString = cookie.partitionKeySiteDebugString();
    record.partitionSiteOpaque = cookie.partitionKeySiteIsOpaque();
    record.partitionHasCrossSiteAncestor = cookie.partitionKeyHasCrossSiteAncestor();
    record.partitionHasNonce = cookie.partitionKeyHasNonce();
    record.partitionNonce = cookie.partitionKeyNonce();
    record.partitionFromScript = cookie.partitionKeyFromScript();
    record.partitionSerializable = cookie.partitionKeyIsSerializable();
    record.partitionForbidsUnpartitionedCookieAccess =
        cookie.partitionKeyForbidsUnpartitionedCookieAccess();
    record.equivalenceKey = cookie.equivalenceKey();
    record.strictUniqueKey = cookie.strictUniqueKey();
    record.rawForm = cookie.toNetworkCookie().toRawForm(QNetworkCookie::Full);
}

// Turns the bridge's per-accessor fidelity into the record's per-member fidelity, listing
// and clearing every field the source does not give.
void applyFieldFidelity(CanonicalCookieRecord &record, const EngineCookie &cookie)
{
    QMap<QString, QString> byAccessor = cookie.fieldFidelity();
    for (const SourceField &field : sourceFields()) {
        const auto found = byAccessor.constFind(field.accessor);
        if (found == byAccessor.constEnd())
            continue;
        for (const QString &member : field.members) {
            record.fieldFidelity.insert(member, found.value());
            if (found.value() == EngineCookie::Unavailable)
                record.unavailableFields.append(member);
        }
        if (found.value() == EngineCookie::Unavailable)
            field.reset(record);
        byAccessor.erase(found);
    }
    // An accessor this table does not know yet is still stated, under its own name.
    for (auto it = byAccessor.cbegin(); it != byAccessor.cend(); ++it) {
        record.fieldFidelity.insert(it.key(), it.value());
        if (it.value() == EngineCookie::Unavailable)
            record.unavailableFields.append(it.key());
    }
}

bool fromEngineBridge(const CanonicalCookieRecord &record)
{
    return record.metadataFidelity == StoreSignalFidelity
           || record.metadataFidelity == DevToolsListFidelity;
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString base64Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QString bytesFidelity(const CanonicalCookieRecord &record, const QString &member)
{
    return record.fieldFidelity.value(member) == EngineCookie::Reencoded ? ReencodedText
                                                                         : OriginalBytes;
}

QJsonValue partitionKeyJson(const CanonicalCookieRecord &record)
{
    if (!record.partitioned)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("partitioned"), true},
        {QStringLiteral("topLevelSite"), record.partitionTopLevelSite},
        {QStringLiteral("siteDebugString"), record.partitionSiteDebugString},
        {QStringLiteral("siteOpaque"), record.partitionSiteOpaque},
        {QStringLiteral("hasCrossSiteAncestor"), record.partitionHasCrossSiteAncestor},
        {QStringLiteral("hasNonce"), record.partitionHasNonce},
        {QStringLiteral("nonce"), record.partitionNonce},
        {QStringLiteral("fromScript"), record.partitionFromScript},
        {QStringLiteral("serializable"), record.partitionSerializable},
        {QStringLiteral("forbidsUnpartitionedCookieAccess"),
         record.partitionForbidsUnpartitionedCookieAccess},
    };
}

void insertBytesMembers(QJsonObject &json, const CanonicalCookieRecord &record)
{
    json.insert(QStringLiteral("name"), cookieBytesText(record.name));
    json.insert(QStringLiteral("nameBase64"), base64Text(record.name));
    json.insert(QStringLiteral("nameBytesFidelity"), bytesFidelity(record, "name"));
    json.insert(QStringLiteral("value"), cookieBytesText(record.value));
    json.insert(QStringLiteral("valueBase64"), base64Text(record.value));
    json.insert(QStringLiteral("valueBytesFidelity"), bytesFidelity(record, "value"));
    json.insert(QStringLiteral("domain"), record.domain);
    json.insert(QStringLiteral("path"), record.path);
    json.insert(QStringLiteral("pathBase64"), base64Text(record.pathBytes));
    json.insert(QStringLiteral("pathBytesFidelity"), fromEngineBridge(record)
                                                         ? bytesFidelity(record, "pathBase64")
                                                         : ReducedPathBytes);
}

void insertTimeMembers(QJsonObject &json, const CanonicalCookieRecord &record)
{
    const bool exact = fromEngineBridge(record);
    const auto microseconds = [exact](qint64 count) {
        return exact ? QJsonValue(count) : QJsonValue(QJsonValue::Null);
    };
    json.insert(QStringLiteral("creationUtc"), utcIsoText(record.creationTime));
    json.insert(QStringLiteral("expiresUtc"), utcIsoText(record.expirationTime));
    json.insert(QStringLiteral("lastAccessUtc"), utcIsoText(record.lastAccessTime));
    json.insert(QStringLiteral("lastUpdateUtc"), utcIsoText(record.lastUpdateTime));
    json.insert(QStringLiteral("creationTimeMicrosecondsSinceUnixEpoch"),
                microseconds(record.creationMicroseconds));
    json.insert(QStringLiteral("expirationTimeMicrosecondsSinceUnixEpoch"),
                microseconds(record.expirationMicroseconds));
    json.insert(QStringLiteral("lastAccessTimeMicrosecondsSinceUnixEpoch"),
                microseconds(record.lastAccessMicroseconds));
    json.insert(QStringLiteral("lastUpdateTimeMicrosecondsSinceUnixEpoch"),
                microseconds(record.lastUpdateMicroseconds));
}

void insertAttributeMembers(QJsonObject &json, const CanonicalCookieRecord &record)
{
    const bool exact = fromEngineBridge(record);
    json.insert(QStringLiteral("persistent"), record.persistent);
    json.insert(QStringLiteral("sessionCookie"), record.sessionCookie);
    json.insert(QStringLiteral("secureAttribute"), record.secureAttribute);
    json.insert(QStringLiteral("secure"), record.secureAttribute);
    json.insert(QStringLiteral("effectiveSecure"),
                exact ? QJsonValue(record.effectiveSecure) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("httpOnly"), record.httpOnly);
    json.insert(QStringLiteral("domainCookie"), record.domainCookie);
    json.insert(QStringLiteral("hostCookie"), record.hostCookie);
    json.insert(QStringLiteral("sameSite"), textOrNull(record.sameSite));
    json.insert(QStringLiteral("priority"), textOrNull(record.priority));
    json.insert(QStringLiteral("sourceScheme"), textOrNull(record.sourceScheme));
    json.insert(QStringLiteral("sourceType"), textOrNull(record.sourceType));
    json.insert(QStringLiteral("sourcePort"),
                exact ? QJsonValue(record.sourcePort) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("partitioned"), record.partitioned);
    json.insert(PartitionKeyMember, partitionKeyJson(record));
}

QJsonObject fidelityObject(const QMap<QString, QString> &fieldFidelity)
{
    QJsonObject object;
    for (auto it = fieldFidelity.cbegin(); it != fieldFidelity.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Every member the record lists as unavailable becomes null; "partitionKey.<member>" names a
// member of the partition key object (absent with it when the cookie is not partitioned).
void nullUnavailableMembers(QJsonObject &json, const QStringList &unavailable)
{
    for (const QString &member : unavailable) {
        const qsizetype dot = member.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            json.insert(member, QJsonValue::Null);
            continue;
        }
        const QString outer = member.left(dot);
        if (!json.value(outer).isObject())
            continue;
        QJsonObject inner = json.value(outer).toObject();
        inner.insert(member.mid(dot + 1), QJsonValue::Null);
        json.insert(outer, inner);
    }
}

} // namespace

CanonicalCookieRecord makeCanonicalCookieRecord(const EngineCookie &cookie)
{
    CanonicalCookieRecord record;
    fillIdentityAndFlags(record, cookie);
    fillSourceAndPartition(record, cookie);
    record.metadataFidelity = metadataFidelityOf(cookie);
    applyFieldFidelity(record, cookie);
    return record;
}

QJsonObject canonicalCookieToJson(const CanonicalCookieRecord &record)
{
    QJsonObject json;
    insertBytesMembers(json, record);
    insertTimeMembers(json, record);
    insertAttributeMembers(json, record);
    json.insert(QStringLiteral("equivalenceKeyBase64"), base64Text(record.equivalenceKey));
    json.insert(QStringLiteral("strictUniqueKeyBase64"), base64Text(record.strictUniqueKey));
    json.insert(QStringLiteral("keyDerivation"), QStringLiteral("computed-by-engine-bridge"));
    json.insert(QStringLiteral("qtNetworkCookieRawFullBase64"), base64Text(record.rawForm));
    json.insert(QStringLiteral("metadataFidelity"), record.metadataFidelity);
    json.insert(QStringLiteral("unavailableFields"),
                QJsonArray::fromStringList(record.unavailableFields));
    json.insert(QStringLiteral("fieldFidelity"), fidelityObject(record.fieldFidelity));
    nullUnavailableMembers(json, record.unavailableFields);
    return json;
}

QString sameSiteName(int sameSite)
{
    switch (sameSite) {
    case EngineCookie::SameSiteUnspecified: return QStringLiteral("UNSPECIFIED");
    case EngineCookie::SameSiteNone: return QStringLiteral("NONE");
    case EngineCookie::SameSiteLax: return QStringLiteral("LAX");
    case EngineCookie::SameSiteStrict: return QStringLiteral("STRICT");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString priorityName(int priority)
{
    switch (priority) {
    case EngineCookie::PriorityLow: return QStringLiteral("LOW");
    case EngineCookie::PriorityMedium: return QStringLiteral("MEDIUM");
    case EngineCookie::PriorityHigh: return QStringLiteral("HIGH");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString sourceSchemeName(int sourceScheme)
{
    switch (sourceScheme) {
    case EngineCookie::SourceSchemeUnset: return QStringLiteral("UNSET");
    case EngineCookie::SourceSchemeNonSecure: return QStringLiteral("NON_SECURE");
    case EngineCookie::SourceSchemeSecure: return QStringLiteral("SECURE");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString sourceTypeName(int sourceType)
{
    switch (sourceType) {
    case EngineCookie::SourceTypeHttp: return QStringLiteral("HTTP");
    case EngineCookie::SourceTypeScript: return QStringLiteral("SCRIPT");
    case EngineCookie::SourceTypeOther: return QStringLiteral("OTHER");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString cookieBytesText(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes)
        return text;
    return QStringLiteral("base64:") + base64Text(bytes);
}

QString utcIsoText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return {};
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray cookieIdentityKey(const CanonicalCookieRecord &record)
{
    if (!record.equivalenceKey.isEmpty())
        return record.equivalenceKey;
    if (!record.strictUniqueKey.isEmpty())
        return record.strictUniqueKey;
    const bool usePathBytes = !record.pathBytes.isEmpty() || record.path.isEmpty();
    return EngineCookie::lengthPrefixedKey(
        record.domain, usePathBytes ? record.pathBytes : record.path.toUtf8(), record.name);
}

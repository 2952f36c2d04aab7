#include "socialmetadata/socialpostmetadata.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

bool isOneOf(const QString &text, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&text](const char *name) { return text == QLatin1String(name); });
}

QString member(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

bool isPlatform(const QString &platform)
{
    return isOneOf(platform, {"facebook", "instagram", "tiktok"});
}

// The one step of a single-step path, or empty.
QString onlyStep(const QJsonValue &path)
{
    const QJsonArray steps = path.toArray();
    return steps.size() == 1 ? steps.first().toString() : QString();
}

// The value of a "oneOf" guard: 1 to 8 strings.
bool isOneOfOperand(const QJsonValue &operand)
{
    const QJsonArray values = operand.toArray();
    return operand.isArray() && !values.isEmpty() && values.size() <= 8
        && std::all_of(values.begin(), values.end(),
                       [](const QJsonValue &value) { return value.isString(); });
}

// Every value a guard names: the one of "equals", each entry of "oneOf".
bool guardNamesOnly(const QJsonObject &guard, std::initializer_list<const char *> allowed)
{
    const QJsonValue value = guard.value(QLatin1String("value"));
    if (member(guard, "op") == QLatin1String("equals"))
        return value.isString() && isOneOf(value.toString(), allowed);
    const QJsonArray values = value.toArray();
    return std::all_of(values.begin(), values.end(), [allowed](const QJsonValue &entry) {
        return entry.isString() && isOneOf(entry.toString(), allowed);
    });
}

bool isItemShapedLocation(const QJsonArray &location)
{
    const qsizetype size = location.size();
    if (size == 0)
        return false;
    if (location == QJsonArray{QStringLiteral("itemList"), QStringLiteral("*")}
        || location.last() == QLatin1String("itemStruct"))
        return true;
    return size >= 2 && location.at(size - 2) == QLatin1String("ItemModule")
        && location.last() == QLatin1String("*");
}

bool isPath(const QJsonValue &value, const QStringList &steps)
{
    return value == QJsonValue(QJsonArray::fromStringList(steps));
}

bool isPathOfGuard(const QJsonArray &guards, const char *step, const char *op)
{
    return std::any_of(guards.begin(), guards.end(), [step, op](const QJsonValue &guard) {
        const QJsonObject object = guard.toObject();
        return isPath(object.value(QLatin1String("path")), {QLatin1String(step)})
            && member(object, "op") == QLatin1String(op);
    });
}

// The only places where a platform's profile object lies in its page data.
bool isProfileLocation(const QJsonValue &location, const QString &platform)
{
    static const QVector<QPair<QString, QStringList>> allowed = {
        {QStringLiteral("facebook"),
         {"result", "result", "data", "user", "profile_header_renderer", "user"}},
        {QStringLiteral("instagram"), {"data", "user"}},
        {QStringLiteral("instagram"), {"data", "xig_user_by_igid_v2", "user_dict"}},
        {QStringLiteral("tiktok"), {"userInfo"}},
        {QStringLiteral("tiktok"), {"__DEFAULT_SCOPE__", "webapp.user-detail", "userInfo"}}};
    return std::any_of(allowed.begin(), allowed.end(), [&](const auto &entry) {
        return entry.first == platform && isPath(location, entry.second);
    });
}

// The identities that name a platform's profile object, by kind and path.
bool isProfileIdentity(const QJsonObject &identity, const QString &platform)
{
    struct Allowed
    {
        const char *platform;
        const char *kind;
        QStringList path;
    };
    static const QVector<Allowed> allowed = {
        {"tiktok", "profileId", {"user", "id"}},
        {"tiktok", "username", {"user", "uniqueId"}},
        {"facebook", "profileId", {"id"}},
        {"instagram", "profileId", {"id"}},
        {"instagram", "profileId", {"pk"}},
        {"facebook", "username", {"username_for_profile"}},
        {"instagram", "username", {"username"}},
        {"facebook", "profileUrl", {"url"}}};
    const QString kind = member(identity, "kind");
    const QJsonValue path = identity.value(QLatin1String("path"));
    return std::any_of(allowed.begin(), allowed.end(), [&](const Allowed &entry) {
        return platform == QLatin1String(entry.platform) && kind == QLatin1String(entry.kind)
            && isPath(path, entry.path);
    });
}

bool isProfileGuard(const QJsonObject &guard, const QString &platform)
{
    const QString op = member(guard, "op");
    if (platform == QLatin1String("tiktok"))
        return isPath(guard.value(QLatin1String("path")), {QStringLiteral("user")})
            && op == QLatin1String("object") && !guard.contains(QLatin1String("value"));
    if (!isPath(guard.value(QLatin1String("path")), {QStringLiteral("__typename")}))
        return false;
    if (op == QLatin1String("oneOf") && !isOneOfOperand(guard.value(QLatin1String("value"))))
        return false;
    return isOneOf(op, {"equals", "oneOf"}) && guardNamesOnly(guard, {"User", "Page"});
}

} // namespace

bool SocialPostMetadata::validateRulesDocument(const QJsonObject &document)
{
    if (!hasOnlyKeys(document, {"schemaVersion", "version", "adapters"}))
        return false;
    const QJsonValue schemaVersion = document.value(QLatin1String("schemaVersion"));
    if (!schemaVersion.isDouble() || schemaVersion.toDouble() != 1.0
        || !isValidRulesVersion(document.value(QLatin1String("version")))
        || !isArrayWithin(document.value(QLatin1String("adapters")), 1, 64))
        return false;
    QStringList names;
    const QJsonArray adapters = document.value(QLatin1String("adapters")).toArray();
    for (const QJsonValue &adapter : adapters) {
        if (!validateAdapter(adapter, &names))
            return false;
    }
    return true;
}

bool SocialPostMetadata::isValidRulesVersion(const QJsonValue &version)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:0|[1-9][0-9]{0,4})(?:\\.(?:0|[1-9][0-9]{0,4})){3}\\z"));
    const QString text = version.toString();
    // Four numbers of at most five digits and three dots.
    if (!version.isString() || text.size() > 23 || !pattern.match(text).hasMatch())
        return false;
    const QStringList numbers = text.split(QLatin1Char('.'));
    return std::all_of(numbers.begin(), numbers.end(),
                       [](const QString &number) { return number.toInt() <= 65535; });
}

bool SocialPostMetadata::validateAdapter(const QJsonValue &value, QStringList *names)
{
    if (!value.isObject())
        return false;
    const QJsonObject adapter = value.toObject();
    if (!hasOnlyKeys(adapter, {"name", "platform", "identities", "guards", "locations",
                               "fields", "collections", "targetType"}))
        return false;
    const QString name = member(adapter, "name");
    if (!isSafeToken(name) || names->contains(name))
        return false;
    names->append(name);
    if (!isPlatform(member(adapter, "platform"))
        || !isArrayWithin(adapter.value(QLatin1String("identities")), 1, 8)
        || !isArrayWithin(adapter.value(QLatin1String("guards")), 0, 8)
        || !isArrayWithin(adapter.value(QLatin1String("fields")), 0, 64))
        return false;
    const QJsonValue targetType = adapter.value(QLatin1String("targetType"));
    if (targetType.isUndefined() || targetType == QLatin1String("post"))
        return validatePostAdapter(adapter);
    return targetType == QLatin1String("profile") && validateProfileAdapter(adapter);
}

bool SocialPostMetadata::validatePostAdapter(const QJsonObject &adapter)
{
    const QString platform = member(adapter, "platform");
    bool nativeIdentity = false;
    bool typeGuard = false;
    bool itemLocations = false;
    if (!validatePostIdentities(adapter.value(QLatin1String("identities")).toArray(),
                                platform, &nativeIdentity)
        || !validatePostGuards(adapter.value(QLatin1String("guards")).toArray(), &typeGuard)
        || !validatePostLocations(adapter, &itemLocations))
        return false;
    // A permalink alone would let the adapter match any object that links the post.
    if (!nativeIdentity && !typeGuard && !itemLocations)
        return false;
    if (platform == QLatin1String("facebook") && !typeGuard)
        return false;
    if (!areValidFieldDefinitions(adapter.value(QLatin1String("fields")), 0, 64, platform,
                                  QString(), false))
        return false;
    return !adapter.contains(QLatin1String("collections"))
        || validatePostCollections(adapter.value(QLatin1String("collections")), platform);
}

bool SocialPostMetadata::validatePostIdentities(const QJsonArray &identities,
                                                const QString &platform, bool *native)
{
    for (const QJsonValue &value : identities) {
        const QJsonObject identity = value.toObject();
        const QJsonValue path = identity.value(QLatin1String("path"));
        const QString kind = member(identity, "kind");
        if (!value.isObject() || !hasOnlyKeys(identity, {"path", "kind"})
            || !isValidRulePath(path, false) || path.toArray().size() != 1
            || !isOneOf(kind, {"id", "shortcode", "permalink"}))
            return false;
        const QString step = onlyStep(path);
        if ((kind == QLatin1String("id") && platform == QLatin1String("facebook")
             && isOneOf(step, {"post_id", "story_fbid", "legacy_fbid"}))
            || (kind == QLatin1String("shortcode") && platform == QLatin1String("instagram")
                && isOneOf(step, {"shortcode", "code"})))
            *native = true;
    }
    return true;
}

bool SocialPostMetadata::validatePostGuards(const QJsonArray &guards, bool *typeGuard)
{
    for (const QJsonValue &value : guards) {
        const QJsonObject guard = value.toObject();
        const QJsonValue path = guard.value(QLatin1String("path"));
        const QString op = member(guard, "op");
        if (!value.isObject() || !hasOnlyKeys(guard, {"path", "op", "value"})
            || !isValidRulePath(path, false) || !isOneOf(op, {"equals", "object", "oneOf"}))
            return false;
        const QJsonValue operand = guard.value(QLatin1String("value"));
        if (op == QLatin1String("equals") && !operand.isString())
            return false;
        if (op == QLatin1String("oneOf") && !isOneOfOperand(operand))
            return false;
        if (isOneOf(onlyStep(path), {"__typename", "@type"}) && op != QLatin1String("object")
            && guardNamesOnly(guard, {"Video", "Story", "Post", "SocialMediaPosting",
                                      "VideoObject"}))
            *typeGuard = true;
    }
    return true;
}

bool SocialPostMetadata::validatePostLocations(const QJsonObject &adapter, bool *itemLocations)
{
    if (!adapter.contains(QLatin1String("locations")))
        return true;
    const QJsonValue value = adapter.value(QLatin1String("locations"));
    if (!isArrayWithin(value, 1, 8))
        return false;
    bool allItemShaped = true;
    const QJsonArray locations = value.toArray();
    for (const QJsonValue &location : locations) {
        if (!isValidRulePath(location, true))
            return false;
        const QJsonArray steps = location.toArray();
        if (steps.contains(QStringLiteral("itemList")) && !isValidItemListAdapter(adapter, steps))
            return false;
        allItemShaped = allItemShaped && isItemShapedLocation(steps);
    }
    *itemLocations = allItemShaped && member(adapter, "platform") == QLatin1String("tiktok");
    return true;
}

// The TikTok item list holds every video of a page, so an adapter reading it must
// stand alone and prove each item by its author, its video and its own id.
bool SocialPostMetadata::isValidItemListAdapter(const QJsonObject &adapter,
                                                const QJsonArray &location)
{
    const QJsonArray guards = adapter.value(QLatin1String("guards")).toArray();
    const QJsonArray identities = adapter.value(QLatin1String("identities")).toArray();
    if (identities.size() != 1)
        return false;
    const QJsonObject identity = identities.at(0).toObject();
    return isPath(location, {QStringLiteral("itemList"), QStringLiteral("*")})
        && member(adapter, "platform") == QLatin1String("tiktok")
        && adapter.value(QLatin1String("locations")).toArray().size() == 1
        && isPathOfGuard(guards, "author", "object") && isPathOfGuard(guards, "video", "object")
        && member(identity, "kind") == QLatin1String("id")
        && isPath(identity.value(QLatin1String("path")), {QStringLiteral("id")});
}

bool SocialPostMetadata::validatePostCollections(const QJsonValue &collections,
                                                 const QString &platform)
{
    if (!isArrayWithin(collections, 1, 8))
        return false;
    const QJsonArray entries = collections.toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject collection = value.toObject();
        const QString name = member(collection, "name");
        if (!value.isObject()
            || !hasOnlyKeys(collection, {"name", "path", "identityPath", "fields"})
            || !isOneOf(name, {"media", "reactions"})
            || !isValidRulePath(collection.value(QLatin1String("path")), true)
            || !isValidRulePath(collection.value(QLatin1String("identityPath")), false)
            || !areValidFieldDefinitions(collection.value(QLatin1String("fields")), 1, 16,
                                         platform, name, false))
            return false;
    }
    return true;
}

bool SocialPostMetadata::validateProfileAdapter(const QJsonObject &adapter)
{
    const QString platform = member(adapter, "platform");
    const QJsonValue locations = adapter.value(QLatin1String("locations"));
    if (!isPlatform(platform) || !isArrayWithin(locations, 1, 2))
        return false;
    const QJsonArray paths = locations.toArray();
    if (!std::all_of(paths.begin(), paths.end(), [&platform](const QJsonValue &location) {
            return isProfileLocation(location, platform);
        }))
        return false;
    return validateProfileIdentities(adapter.value(QLatin1String("identities")).toArray(),
                                     platform)
        && validateProfileGuards(adapter.value(QLatin1String("guards")).toArray(), platform)
        && areValidFieldDefinitions(adapter.value(QLatin1String("fields")), 0, 64, platform,
                                    QString(), true)
        && validateProfileCollections(adapter);
}

bool SocialPostMetadata::validateProfileIdentities(const QJsonArray &identities,
                                                   const QString &platform)
{
    QSet<QString> kinds;
    for (const QJsonValue &value : identities) {
        const QJsonObject identity = value.toObject();
        if (!value.isObject() || !hasOnlyKeys(identity, {"path", "kind"})
            || !isValidRulePath(identity.value(QLatin1String("path")), false)
            || !isProfileIdentity(identity, platform))
            return false;
        kinds.insert(member(identity, "kind"));
    }
    const QString second = platform == QLatin1String("facebook") ? QStringLiteral("profileUrl")
                                                                 : QStringLiteral("username");
    return kinds.contains(QStringLiteral("profileId")) && kinds.contains(second);
}

bool SocialPostMetadata::validateProfileGuards(const QJsonArray &guards, const QString &platform)
{
    for (const QJsonValue &value : guards) {
        const QJsonObject guard = value.toObject();
        if (!value.isObject() || !hasOnlyKeys(guard, {"path", "op", "value"})
            || !isProfileGuard(guard, platform))
            return false;
    }
    return !guards.isEmpty() || platform == QLatin1String("instagram");
}

bool SocialPostMetadata::validateProfileCollections(const QJsonObject &adapter)
{
    if (!adapter.contains(QLatin1String("collections")))
        return true;
    const QJsonValue collections = adapter.value(QLatin1String("collections"));
    if (member(adapter, "platform") != QLatin1String("facebook")
        || !isArrayWithin(collections, 1, 8))
        return false;
    static const QStringList itemsPath = {"header_top_row", "profile_user", "profile_intro_card",
                                          "context_items",  "edges",        "*",
                                          "node"};
    const QJsonArray entries = collections.toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject collection = value.toObject();
        if (!value.isObject()
            || !hasOnlyKeys(collection, {"name", "path", "identityPath", "fields"})
            || member(collection, "name") != QLatin1String("profileDetails")
            || !isPath(collection.value(QLatin1String("path")), itemsPath)
            || !isPath(collection.value(QLatin1String("identityPath")),
                       {QStringLiteral("profile_field_type")})
            || !areValidFieldDefinitions(collection.value(QLatin1String("fields")), 1, 16,
                                         QStringLiteral("facebook"),
                                         QStringLiteral("profileDetails"), true))
            return false;
    }
    return true;
}

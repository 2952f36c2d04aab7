#include "socialmetadata/socialpostmetadata.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>

bool SocialPostMetadata::parseRules(const QByteArray &document, QJsonObject *rules,
                                    QJsonArray *diagnostics)
{
    if (rules)
        *rules = QJsonObject();
    const QString refusal = rulesRefusal(document, rules);
    if (diagnostics) {
        *diagnostics = QJsonArray();
        if (!refusal.isEmpty())
            appendDiagnostic(diagnostics, refusal, -1);
    }
    return refusal.isEmpty();
}

QString SocialPostMetadata::rulesRefusal(const QByteArray &document, QJsonObject *rules)
{
    // Both bounds run on the raw bytes, before any tree is built.
    if (document.size() > m_maximumRulesBytes
        || !jsonNestingWithin(document, m_maximumRulesDepth))
        return QStringLiteral("rules_limit");
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return QStringLiteral("rules_malformed");
    const QJsonObject object = parsed.object();
    // Written compactly, numbers such as 1E9 grow; the extraction bounds that form.
    if (!isRulesObjectWithinLimits(object))
        return QStringLiteral("rules_limit");
    if (!validateRulesDocument(object))
        return QStringLiteral("rules_invalid");
    if (rules)
        *rules = object;
    return QString();
}

bool SocialPostMetadata::isRulesObjectWithinLimits(const QJsonObject &rules)
{
    int nodes = 0;
    if (!countJsonNodes(rules, 0, &nodes))
        return false;
    const QByteArray compact = QJsonDocument(rules).toJson(QJsonDocument::Compact);
    return compact.size() <= m_maximumRulesBytes
        && jsonNestingWithin(compact, m_maximumRulesDepth);
}

bool SocialPostMetadata::isValidRulePath(const QJsonValue &path, bool allowWildcards)
{
    if (!path.isArray())
        return false;
    const QJsonArray steps = path.toArray();
    if (steps.isEmpty() || steps.size() > 16)
        return false;
    int wildcards = 0;
    for (const QJsonValue &step : steps) {
        if (step.isString()) {
            const QString key = step.toString();
            if (key.isEmpty() || key.size() > 128)
                return false;
            if (key == QLatin1String("*") && (!allowWildcards || ++wildcards > 2))
                return false;
            continue;
        }
        if (!step.isDouble())
            return false;
        const double index = step.toDouble();
        if (index < 0 || index > 100000 || std::floor(index) != index)
            return false;
    }
    return true;
}

bool SocialPostMetadata::isValidFieldDefinition(const QJsonValue &definition,
                                                const QString &platform,
                                                const QString &collection, bool profile)
{
    if (!definition.isObject())
        return false;
    const QJsonObject field = definition.toObject();
    if (!hasOnlyKeys(field, {"name", "path", "format", "fallbackUnless"})
        || !isValidRulePath(field.value(QLatin1String("path")), true))
        return false;
    if (field.contains(QLatin1String("fallbackUnless"))
        && !isValidRulePath(field.value(QLatin1String("fallbackUnless")), false))
        return false;
    const QString name = field.value(QLatin1String("name")).toString();
    if (collection.isEmpty() && !isFieldNameForAdapter(name, profile))
        return false;
    FieldKind kind;
    if (!catalogueKind(collection, name, &kind))
        return false;
    const QString format = field.value(QLatin1String("format")).toString();
    if (!isFormatAdmitted(kind, format))
        return false;
    // The composite Instagram media id is read only as the post's own id.
    return format != QLatin1String("instagramMediaId")
        || (collection.isEmpty() && platform == QLatin1String("instagram")
            && name == QLatin1String("postId"));
}

bool SocialPostMetadata::isFieldNameForAdapter(const QString &name, bool profile)
{
    if (!profile)
        return !isProfileField(name);
    return isProfileField(name) || name == QLatin1String("username")
        || name == QLatin1String("displayName") || name == QLatin1String("profileUrl");
}

bool SocialPostMetadata::areValidFieldDefinitions(const QJsonValue &fields, int minimum,
                                                  int maximum, const QString &platform,
                                                  const QString &collection, bool profile)
{
    if (!isArrayWithin(fields, minimum, maximum))
        return false;
    const QJsonArray definitions = fields.toArray();
    for (const QJsonValue &definition : definitions) {
        if (!isValidFieldDefinition(definition, platform, collection, profile))
            return false;
    }
    return true;
}

bool SocialPostMetadata::hasOnlyKeys(const QJsonObject &object,
                                     std::initializer_list<const char *> allowed)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&key](const char *name) { return key == QLatin1String(name); }))
            return false;
    }
    return true;
}

bool SocialPostMetadata::isArrayWithin(const QJsonValue &value, int minimum, int maximum)
{
    if (!value.isArray())
        return false;
    const qsizetype size = value.toArray().size();
    return size >= minimum && size <= maximum;
}

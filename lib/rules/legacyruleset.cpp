/*
 * Loads a rule file into conditions held as nlohmann JSON and notes whether the body marker occurs
 * in its text. Unreadable JSON is no error here: the result is then a set without conditions, not
 * a null pointer.
 */
#include "rules/legacyruleset.h"

#include "foundation/filesystemutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::shared_ptr<const LegacyRuleSet> LegacyRuleSet::read(const QString &path,
                                                         const QByteArray &bodyMarker)
{
    auto set = std::make_shared<LegacyRuleSet>();
    const QByteArray text = FileSystemUtil::readFile(path);
    // Matched on the raw text, as the older rules were: a mention outside a
    // condition counts too.
    set->m_needsBody = text.contains(bodyMarker);
    const QJsonArray rules =
        QJsonDocument::fromJson(text).object().value(QStringLiteral("rules")).toArray();
    set->m_conditions.reserve(static_cast<std::size_t>(rules.size()));
    for (const QJsonValue &rule : rules) {
        const QJsonObject conditions =
            rule.toObject().value(QStringLiteral("conditions")).toObject();
        // Compact text is the bridge between the two JSON libraries. A rule without conditions
        // yields {}, so the conditions keep the index of their rule.
        const QByteArray json = QJsonDocument(conditions).toJson(QJsonDocument::Compact);
        set->m_conditions.push_back(nlohmann::json::parse(json.constBegin(), json.constEnd()));
    }
    return set;
}

#include "rules/xaptruleengine.h"

#include <QJsonArray>

namespace {

const QString CooldownKey = QStringLiteral("cooldown_seconds");

bool takesCooldown(XAPTRuleActionType type)
{
    return type == XAPTRuleActionType::Log || type == XAPTRuleActionType::TakeScreenshot
           || type == XAPTRuleActionType::Alert || type == XAPTRuleActionType::CreateEvent;
}

// A rule's cooldown stands for the actions that take one and have none of their own.
void inheritCooldown(QList<XAPTRuleAction> &actions, int cooldownSeconds)
{
    if (cooldownSeconds <= 0)
        return;
    for (XAPTRuleAction &action : actions) {
        if (!takesCooldown(action.type) || action.options.contains(CooldownKey))
            continue;
        action.cooldownSeconds = cooldownSeconds;
        action.options.insert(CooldownKey, cooldownSeconds);
    }
}

} // namespace

XAPTRuleDefinition XAPTRuleEngine::parseRule(const QJsonObject &object, int position)
{
    XAPTRuleDefinition rule;
    rule.id = object.value(QLatin1String("id")).toString();
    rule.name = object.value(QLatin1String("name")).toString();
    rule.enabled = object.value(QLatin1String("enabled")).toBool(true);
    rule.priority = object.value(QLatin1String("priority")).toInt(rule.priority);
    rule.sourceIndex = position;
    rule.scope = scopeFromString(object.value(QLatin1String("scope")).toString());
    rule.direction = directionFromString(object.value(QLatin1String("direction")).toString());
    rule.domain = object.value(QLatin1String("domain")).toString(rule.domain);
    rule.url = object.value(QLatin1String("url")).toString(rule.url);
    auto keep = [&rule](const XAPTRuleAction &action) {
        if (action.type != XAPTRuleActionType::Unknown)
            rule.actions.append(action);
    };
    const QJsonValue actions = object.value(QLatin1String("actions"));
    if (actions.isArray()) {
        for (const QJsonValue &entry : actions.toArray())
            keep(parseAction(entry));
    }
    if (rule.actions.isEmpty() && object.contains(QLatin1String("action")))
        keep(parseAction(object.value(QLatin1String("action"))));
    inheritCooldown(rule.actions, object.value(CooldownKey).toInt(0));
    rule.conditions = object.value(QLatin1String("conditions")).toObject();
    rule.event = object.value(QLatin1String("event")).toObject();
    rule.transform = object.value(QLatin1String("transform")).toObject();
    rule.mapping = object.value(QLatin1String("mapping")).toArray();
    rule.source = object;
    return rule;
}

XAPTRuleAction XAPTRuleEngine::parseAction(const QJsonValue &value)
{
    XAPTRuleAction action;
    if (value.isString()) {
        action.type = actionTypeFromString(value.toString());
    } else if (value.isObject()) {
        action.options = value.toObject();
        action.type = actionTypeFromString(action.options.value(QLatin1String("type")).toString());
        action.cooldownSeconds = action.options.value(CooldownKey).toInt(0);
        action.options.remove(QLatin1String("type"));
    }
    return action;
}

#include "rules/xaptrulesfilereader.h"

#include "foundation/erroroutput.h"
#include "rules/ruledocument.h"
#include "rules/xaptbodytransformer.h"
#include "rules/xaptcompiledconditions.h"
#include "rules/xaptruleengine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <exception>
#include <utility>

namespace {

const QString CooldownKey = QStringLiteral("cooldown_seconds");

bool isNonNegativeInteger(const QJsonValue &value)
{
    return RuleDocument::isNonNegativeInteger(value.toVariant());
}

bool takesCooldown(XAPTRuleActionType type)
{
    return type == XAPTRuleActionType::Log || type == XAPTRuleActionType::TakeScreenshot
           || type == XAPTRuleActionType::Alert || type == XAPTRuleActionType::CreateEvent;
}

// An option as the checks compare it: a non-string reads as the fallback.
QString optionText(const QJsonObject &options, const QString &key, const QString &fallback)
{
    return options.value(key).toString(fallback).trimmed().toLower();
}

bool isSeverity(const QString &severity)
{
    static const QStringList severities{QStringLiteral("info"), QStringLiteral("low"),
                                        QStringLiteral("medium"), QStringLiteral("high"),
                                        QStringLiteral("critical")};
    return severities.contains(severity);
}

QJsonValue actionEntries(const QJsonObject &object)
{
    const QJsonValue actions = object.value(QLatin1String("actions"));
    if (actions.isArray())
        return actions;
    if (object.contains(QLatin1String("action")))
        return QJsonArray{object.value(QLatin1String("action"))};
    return QJsonArray();
}

} // namespace

XAPTRulesFileReader::XAPTRulesFileReader(const QString &path)
    : m_path(path)
{
}

bool XAPTRulesFileReader::read(QString *message)
{
    QJsonObject root;
    if (!readRoot(&root, message))
        return false;
    const QJsonArray elements = root.value(QLatin1String("rules")).toArray();
    for (int position = 0; position < elements.size(); ++position) {
        if (!readRule(elements.at(position), position, message))
            return false;
    }
    return true;
}

QList<XAPTRuleDefinition> XAPTRulesFileReader::takeRules()
{
    return std::exchange(m_rules, {});
}

QHash<int, QSharedPointer<XAPTCompiledConditions>> XAPTRulesFileReader::takeCompiledConditions()
{
    return std::exchange(m_compiledConditions, {});
}

bool XAPTRulesFileReader::readRoot(QJsonObject *root, QString *message) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(message,
                        QStringLiteral("could not be opened: %1").arg(file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failWith(message, QStringLiteral("invalid JSON: %1").arg(error.errorString()));
    *root = document.object();
    if (!root->value(QLatin1String("rules")).isArray())
        return failWith(message, QStringLiteral("root property 'rules' must be an array"));
    if (!RuleDocument::versionSupported(*root))
        return failWith(message, QStringLiteral("unsupported rules format version"));
    return true;
}

bool XAPTRulesFileReader::readRule(const QJsonValue &element, int position, QString *message)
{
    const int number = position + 1;
    if (!element.isObject())
        return failWith(message, QStringLiteral("rule %1 must be an object").arg(number));
    const QJsonObject object = element.toObject();
    XAPTRuleDefinition rule = XAPTRuleEngine::parseRule(object, position);
    rule.id = rule.id.trimmed();
    if (rule.id.isEmpty())
        return failWith(message, QStringLiteral("rule %1 has an empty id").arg(number));
    if (m_ids.contains(rule.id))
        return failWith(message, QStringLiteral("duplicate rule id '%1'").arg(rule.id));
    m_ids.insert(rule.id);
    if (!checkRule(rule, object, message) || !checkActions(rule, object, message)
        || !compile(rule, message))
        return false;
    m_rules.append(rule);
    return true;
}

bool XAPTRulesFileReader::checkRule(const XAPTRuleDefinition &rule, const QJsonObject &object,
                                    QString *message) const
{
    if (!XAPTRuleEngine::scopeImplemented(rule.scope))
        return failWith(message,
                        QStringLiteral("rule '%1' uses an unsupported scope '%2'")
                            .arg(rule.id, object.value(QLatin1String("scope")).toString()));
    if (!XAPTRuleEngine::directionAllowedForScope(rule.scope, rule.direction))
        return failWith(message,
                        QStringLiteral("rule '%1' has invalid direction '%2' for scope '%3'")
                            .arg(rule.id, object.value(QLatin1String("direction")).toString(),
                                 XAPTRuleEngine::scopeToString(rule.scope)));
    const auto conditions = object.constFind(QLatin1String("conditions"));
    if (conditions != object.constEnd() && !conditions->isObject())
        return failWith(message,
                        QStringLiteral("rule '%1' conditions must be an object").arg(rule.id));
    const auto cooldown = object.constFind(CooldownKey);
    if (cooldown != object.constEnd() && !isNonNegativeInteger(*cooldown))
        return failWith(message,
                        QStringLiteral("rule '%1' cooldown_seconds must be a non-negative integer")
                            .arg(rule.id));
    return true;
}

bool XAPTRulesFileReader::checkActions(const XAPTRuleDefinition &rule, const QJsonObject &object,
                                       QString *message) const
{
    const QJsonArray entries = actionEntries(object).toArray();
    if (entries.isEmpty())
        return failWith(message, QStringLiteral("rule '%1' has no actions").arg(rule.id));
    for (int index = 0; index < entries.size(); ++index) {
        if (!checkAction(rule, entries.at(index), index + 1, message))
            return false;
    }
    return true;
}

bool XAPTRulesFileReader::checkAction(const XAPTRuleDefinition &rule, const QJsonValue &entry,
                                      int number, QString *message)
{
    const XAPTRuleAction action = XAPTRuleEngine::parseAction(entry);
    if (action.type == XAPTRuleActionType::Unknown)
        return failWith(message, QStringLiteral("rule '%1' has an unknown action at position %2")
                                     .arg(rule.id)
                                     .arg(number));
    const QString type = XAPTRuleEngine::actionTypeToString(action.type);
    if (!XAPTRuleEngine::actionAllowedForScope(rule.scope, action.type))
        return failWith(message,
                        QStringLiteral("rule '%1' action '%2' is not supported for scope '%3'")
                            .arg(rule.id, type, XAPTRuleEngine::scopeToString(rule.scope)));
    if (!XAPTRuleEngine::actionAllowedForConditions(rule.scope, action.type, rule.conditions))
        return failWith(
            message,
            QStringLiteral(
                "rule '%1' action '%2' is not supported by all of its condition properties")
                .arg(rule.id, type));
    return checkCooldown(rule.id, action, entry, message)
           && checkOptions(rule.id, action, message);
}

bool XAPTRulesFileReader::checkCooldown(const QString &id, const XAPTRuleAction &action,
                                        const QJsonValue &entry, QString *message)
{
    const QJsonObject object = entry.toObject();
    const auto cooldown = object.constFind(CooldownKey);
    if (cooldown == object.constEnd())
        return true;
    const QString type = XAPTRuleEngine::actionTypeToString(action.type);
    if (!takesCooldown(action.type))
        return failWith(message,
                        QStringLiteral("rule '%1' action '%2' does not support cooldown_seconds")
                            .arg(id, type));
    if (!isNonNegativeInteger(*cooldown))
        return failWith(
            message,
            QStringLiteral("rule '%1' action '%2' cooldown_seconds must be a non-negative integer")
                .arg(id, type));
    return true;
}

bool XAPTRulesFileReader::checkOptions(const QString &id, const XAPTRuleAction &action,
                                       QString *message)
{
    const QJsonObject &options = action.options;
    switch (action.type) {
    case XAPTRuleActionType::RedirectToUrl: {
        const QUrl target(options.value(QLatin1String("url")).toString(), QUrl::TolerantMode);
        if (!target.isValid() || target.isEmpty() || target.scheme().isEmpty())
            return failWith(
                message,
                QStringLiteral("rule '%1' RedirectToUrl action requires an absolute target URL")
                    .arg(id));
        return true;
    }
    case XAPTRuleActionType::TakeScreenshot: {
        const QString format =
            optionText(options, QStringLiteral("format"), QStringLiteral("png"));
        static const QStringList formats{QStringLiteral("png"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg")};
        if (!formats.contains(format))
            return failWith(
                message,
                QStringLiteral("rule '%1' TakeScreenshot action has unsupported format '%2'")
                    .arg(id, format));
        return true;
    }
    case XAPTRuleActionType::Log: {
        const QString level = optionText(options, QStringLiteral("level"), QStringLiteral("info"));
        static const QStringList levels{QStringLiteral("debug"), QStringLiteral("info"),
                                        QStringLiteral("warning"), QStringLiteral("error")};
        if (!levels.contains(level))
            return failWith(
                message,
                QStringLiteral("rule '%1' Log action has unsupported level '%2'").arg(id, level));
        return true;
    }
    case XAPTRuleActionType::Alert: {
        const QString severity =
            optionText(options, QStringLiteral("severity"), QStringLiteral("info"));
        if (!isSeverity(severity))
            return failWith(message,
                            QStringLiteral("rule '%1' Alert action has unsupported severity '%2'")
                                .arg(id, severity));
        return true;
    }
    case XAPTRuleActionType::CreateEvent: {
        if (options.value(QLatin1String("name")).toString().trimmed().isEmpty())
            return failWith(
                message, QStringLiteral("rule '%1' CreateEvent action requires a name").arg(id));
        const QString severity =
            optionText(options, QStringLiteral("severity"), QStringLiteral("info"));
        if (!isSeverity(severity))
            return failWith(
                message,
                QStringLiteral("rule '%1' CreateEvent action has unsupported severity '%2'")
                    .arg(id, severity));
        return true;
    }
    case XAPTRuleActionType::TranslateBeforeUpload:
    case XAPTRuleActionType::TranslateOnReceive: {
        QString error;
        if (!XAPTBodyTransformer::validateOptions(options, &error))
            return failWith(message,
                            QStringLiteral("rule '%1' action '%2' is invalid: %3")
                                .arg(id, XAPTRuleEngine::actionTypeToString(action.type), error));
        return true;
    }
    case XAPTRuleActionType::Unknown:
    case XAPTRuleActionType::Block:
        break;
    }
    return true;
}

bool XAPTRulesFileReader::compile(const XAPTRuleDefinition &rule, QString *message)
{
    if (rule.conditions.isEmpty())
        return true;
    auto compiled = QSharedPointer<XAPTCompiledConditions>::create();
    compiled->conditionsJson = QJsonDocument(rule.conditions).toJson(QJsonDocument::Compact);
    try {
        compiled->logic = nlohmann::json::parse(compiled->conditionsJson.constBegin(),
                                                compiled->conditionsJson.constEnd(), nullptr, true,
                                                false);
    } catch (const std::exception &error) {
        return failWith(message,
                        QStringLiteral("invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
    m_compiledConditions.insert(rule.sourceIndex, compiled);
    return true;
}

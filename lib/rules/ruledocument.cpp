#include "rules/ruledocument.h"

#include "foundation/erroroutput.h"
#include "rules/rulecapabilities.h"
#include "rules/xaptbodytransformer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

const QString cooldownKey = QStringLiteral("cooldown_seconds");

// A value that is not a list reads as an empty one (QVariant would split a
// text into its characters).
QVariantList listValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    return {};
}

bool takesCooldown(const QString &type)
{
    return type == QLatin1String("Log") || type == QLatin1String("Alert")
           || type == QLatin1String("CreateEvent") || type == QLatin1String("TakeScreenshot");
}

// An option read through its text form, trimmed and lower-cased.
QString optionText(const QVariantMap &action, const QString &key, const QString &fallback)
{
    const auto found = action.constFind(key);
    const QString text = found == action.cend() ? fallback : found->toString();
    return text.trimmed().toLower();
}

bool redirectTargetValid(const QVariantMap &action)
{
    const QUrl url(action.value(QStringLiteral("url")).toString(), QUrl::TolerantMode);
    return url.isValid() && !url.isEmpty() && !url.scheme().isEmpty();
}

bool severityValid(const QString &severity)
{
    static const QStringList severities{QStringLiteral("info"), QStringLiteral("low"),
                                        QStringLiteral("medium"), QStringLiteral("high"),
                                        QStringLiteral("critical")};
    return severities.contains(severity);
}

// The checks that depend on one action type's own options.
bool validateOptionsOfType(const QString &id, const QString &type, const QVariantMap &action,
                           QString *message)
{
    if (type == QLatin1String("RedirectToUrl") && !redirectTargetValid(action))
        return failWith(message,
                        QCoreApplication::translate(
                            "RuleManagerBackend",
                            "Rule %1 RedirectToUrl action requires an absolute target URL")
                            .arg(id));
    if (type == QLatin1String("TakeScreenshot")) {
        const QString format = optionText(action, QStringLiteral("format"), QStringLiteral("png"));
        static const QStringList formats{QStringLiteral("png"), QStringLiteral("jpg"),
                                         QStringLiteral("jpeg")};
        if (!formats.contains(format))
            return failWith(message, QCoreApplication::translate(
                                         "RuleManagerBackend",
                                         "Rule %1 TakeScreenshot action has unsupported format %2")
                                         .arg(id, format));
    }
    if (type == QLatin1String("Log")) {
        const QString level = optionText(action, QStringLiteral("level"), QStringLiteral("info"));
        static const QStringList levels{QStringLiteral("debug"), QStringLiteral("info"),
                                        QStringLiteral("warning"), QStringLiteral("error")};
        if (!levels.contains(level))
            return failWith(
                message, QCoreApplication::translate("RuleManagerBackend",
                                                     "Rule %1 Log action has unsupported level %2")
                             .arg(id, level));
    }
    if (type == QLatin1String("Alert")) {
        const QString severity =
            optionText(action, QStringLiteral("severity"), QStringLiteral("info"));
        if (!severityValid(severity))
            return failWith(message, QCoreApplication::translate(
                                         "RuleManagerBackend",
                                         "Rule %1 Alert action has unsupported severity %2")
                                         .arg(id, severity));
    }
    if (type == QLatin1String("CreateEvent")) {
        if (action.value(QStringLiteral("name")).toString().trimmed().isEmpty())
            return failWith(
                message, QCoreApplication::translate("RuleManagerBackend",
                                                     "Rule %1 CreateEvent action requires a name")
                             .arg(id));
        const QString severity =
            optionText(action, QStringLiteral("severity"), QStringLiteral("info"));
        if (!severityValid(severity))
            return failWith(message, QCoreApplication::translate(
                                         "RuleManagerBackend",
                                         "Rule %1 CreateEvent action has unsupported severity %2")
                                         .arg(id, severity));
    }
    if (type == QLatin1String("TranslateBeforeUpload")
        || type == QLatin1String("TranslateOnReceive")) {
        QString problem;
        if (!XAPTBodyTransformer::validateOptionsTranslated(QJsonObject::fromVariantMap(action),
                                                            &problem))
            return failWith(message, QCoreApplication::translate(
                                         "RuleManagerBackend", "Rule %1 %2 action is invalid: %3")
                                         .arg(id, type, problem));
    }
    return true;
}

bool validateAction(const QString &id, const QString &scope, const QJsonObject &conditions,
                    const QVariant &entry, int position, QString *message)
{
    const QVariantMap action = entry.toMap();
    const QString type = action.value(QStringLiteral("type")).toString();
    if (!RuleCapabilities::actionAllowedForScope(scope, type))
        return failWith(message, QCoreApplication::translate(
                                     "RuleManagerBackend",
                                     "Rule %1 has invalid action %2 for scope %3 at position %4")
                                     .arg(id, type, scope, QString::number(position)));
    const auto cooldown = action.constFind(cooldownKey);
    if (cooldown != action.cend()) {
        if (!takesCooldown(type))
            return failWith(message, QCoreApplication::translate(
                                         "RuleManagerBackend",
                                         "Rule %1 action %2 does not support cooldown_seconds")
                                         .arg(id, type));
        if (!RuleDocument::isNonNegativeInteger(*cooldown))
            return failWith(
                message, QCoreApplication::translate(
                             "RuleManagerBackend",
                             "Rule %1 action %2 cooldown_seconds must be a non-negative integer")
                             .arg(id, type));
    }
    if (!RuleCapabilities::actionAllowedForConditions(scope, type, conditions))
        return failWith(message, QCoreApplication::translate(
                                     "RuleManagerBackend",
                                     "Rule %1 action %2 is not valid for all condition properties")
                                     .arg(id, type));
    return validateOptionsOfType(id, type, action, message);
}

bool validateRule(const QVariantMap &rule, int position, QSet<QString> &seenIds, QString *message)
{
    const QString id = rule.value(QStringLiteral("id")).toString().trimmed();
    const QString scope = rule.value(QStringLiteral("scope")).toString().trimmed();
    const QString direction = rule.value(QStringLiteral("direction")).toString().trimmed();
    const QVariantList actions = listValue(rule.value(QStringLiteral("actions")));
    // Until the id is known to be there, the rule is named by its position.
    const QString label = id.isEmpty() ? QString::number(position) : id;

    const auto cooldown = rule.constFind(cooldownKey);
    if (cooldown != rule.cend() && !RuleDocument::isNonNegativeInteger(*cooldown))
        return failWith(message, QCoreApplication::translate(
                                     "RuleManagerBackend",
                                     "Rule %1 cooldown_seconds must be a non-negative integer")
                                     .arg(label));
    const QJsonValue conditions =
        QJsonValue::fromVariant(rule.value(QStringLiteral("conditions")));
    if (!conditions.isNull() && !conditions.isObject())
        return failWith(message, QCoreApplication::translate(
                                     "RuleManagerBackend", "Rule %1 conditions must be an object")
                                     .arg(label));
    if (id.isEmpty())
        return failWith(message,
                        QCoreApplication::translate("RuleManagerBackend", "Rule %1 has empty id")
                            .arg(position));
    if (seenIds.contains(id))
        return failWith(
            message,
            QCoreApplication::translate("RuleManagerBackend", "Duplicate rule id: %1").arg(id));
    seenIds.insert(id);
    if (!RuleCapabilities::implementedScopeNames().contains(scope))
        return failWith(message, QCoreApplication::translate("RuleManagerBackend",
                                                             "Rule %1 has invalid scope: %2")
                                     .arg(id, scope));
    if (direction != RuleDocument::defaultDirectionForScope(scope))
        return failWith(
            message, QCoreApplication::translate("RuleManagerBackend",
                                                 "Rule %1 has invalid direction %2 for scope %3")
                         .arg(id, direction, scope));
    if (actions.isEmpty())
        return failWith(
            message,
            QCoreApplication::translate("RuleManagerBackend", "Rule %1 has no actions").arg(id));
    for (int index = 0; index < actions.size(); ++index) {
        if (!validateAction(id, scope, conditions.toObject(), actions.at(index), index + 1,
                            message))
            return false;
    }
    return true;
}

} // namespace

bool RuleDocument::validateRuleList(const QVariantList &rules, QString *message)
{
    QSet<QString> seenIds;
    for (int index = 0; index < rules.size(); ++index) {
        if (!validateRule(rules.at(index).toMap(), index + 1, seenIds, message))
            return false;
    }
    return true;
}

QVariantList RuleDocument::normalizedRules(const QVariantList &rules)
{
    QVariantList normalized;
    normalized.reserve(rules.size());
    for (const QVariant &entry : rules) {
        QVariantMap rule = entry.toMap();
        const QVariant cooldown = rule.value(cooldownKey, 0);
        QVariantList actions = listValue(rule.value(QStringLiteral("actions")));
        for (QVariant &actionEntry : actions) {
            QVariantMap action = actionEntry.toMap();
            if (takesCooldown(action.value(QStringLiteral("type")).toString())
                && !action.contains(cooldownKey)) {
                action.insert(cooldownKey, cooldown);
                actionEntry = action;
            }
        }
        rule.insert(QStringLiteral("actions"), actions);
        rule.remove(cooldownKey);
        normalized.append(rule);
    }
    return normalized;
}

QJsonObject RuleDocument::documentFromRules(const QVariantList &rules)
{
    return QJsonObject{
        {QStringLiteral("version"), 1},
        {QStringLiteral("generated_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("rules"), QJsonArray::fromVariantList(normalizedRules(rules))},
    };
}

bool RuleDocument::versionSupported(const QJsonObject &root)
{
    const QJsonValue version = root.value(QLatin1String("version"));
    return version.isUndefined() || (version.isDouble() && version.toDouble() == 1.0);
}

QString RuleDocument::defaultDirectionForScope(const QString &scope)
{
    static const QStringList outbound{QStringLiteral("FormSubmit"),
                                      QStringLiteral("Request"),
                                      QStringLiteral("RequestHeader"),
                                      QStringLiteral("RequestBody"),
                                      QStringLiteral("ScriptDownload"),
                                      QStringLiteral("FileUpload"),
                                      QStringLiteral("PermissionRequest"),
                                      QStringLiteral("XHR"),
                                      QStringLiteral("Fetch")};
    static const QStringList inbound{QStringLiteral("Response"), QStringLiteral("ResponseHeader"),
                                     QStringLiteral("ResponseBody"),
                                     QStringLiteral("FileDownload"),
                                     QStringLiteral("PermissionResponse")};
    if (outbound.contains(scope))
        return QStringLiteral("Outbound");
    if (inbound.contains(scope))
        return QStringLiteral("Inbound");
    return QStringLiteral("Both");
}

bool RuleDocument::isNonNegativeInteger(const QVariant &value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (!json.isDouble())
        return false;
    const double number = json.toDouble();
    return number >= 0 && number <= std::numeric_limits<int>::max()
           && std::floor(number) == number;
}

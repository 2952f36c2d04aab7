// The one evaluation of XAPTRuleEngine: a scope's rules in rule order against
// one event's context, with the debug lines that explain each decision.
#include "rules/xaptruleengine.h"

#include "jsonlogic/jsonlogic.h"
#include "rules/xaptcompiledconditions.h"
#include "rules/xaptevaluatorlock.h"
#include "rules/xaptruledebuglog.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace {

using Log = XAPTRuleDebugLog;

const QString DebugPrefix = QStringLiteral("[XAPT_RULE_DEBUG] ");

// The environment as the first evaluation of the process found it.
struct DebugSwitches
{
    bool debug = false;
    QString scope;
    bool developerLog = false;

    static const DebugSwitches &ofProcess()
    {
        static const DebugSwitches switches{
            qgetenv("XAPT_RULE_DEBUG") == "1",
            QString::fromLocal8Bit(qgetenv("XAPT_RULE_DEBUG_SCOPE")).trimmed(),
            qgetenv("XAPT_RULE_DEV_LOG") == "1"};
        return switches;
    }

    bool onFor(XAPTRuleScope evaluated) const
    {
        if (debug
            && (scope.isEmpty()
                || scope.compare(XAPTRuleEngine::scopeToString(evaluated), Qt::CaseInsensitive)
                       == 0))
            return true;
        return developerLog
               && (evaluated == XAPTRuleScope::PageLoad || evaluated == XAPTRuleScope::Navigation);
    }
};

void writeDebug(const QString &line)
{
    Log::writeRuleDebugLine(DebugPrefix + line);
}

QString compactText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compactText(const nlohmann::json &value)
{
    return QString::fromStdString(value.dump());
}

// A JSON document holds no bare value at top level: one goes inside an array
// and comes out again, so strings, numbers and null survive the conversion.
nlohmann::json evaluatorValue(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return nlohmann::json::parse(text.constData()).at(0);
}

// What a condition result counts as.
bool isTruthy(const nlohmann::json &result)
{
    switch (result.type()) {
    case nlohmann::json::value_t::boolean:
        return result.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return result.get<qint64>() != 0;
    case nlohmann::json::value_t::number_unsigned:
        return result.get<quint64>() != 0;
    case nlohmann::json::value_t::number_float:
        // NaN is not equal to 0, so it counts as matched.
        return result.get<double>() != 0.0;
    case nlohmann::json::value_t::string:
        return !result.get_ref<const std::string &>().empty();
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        return !result.empty();
    default:
        return false;
    }
}

// The conditions of one rule after another against one event: the event's
// data is parsed once, when the first rule gets that far.
class ConditionsRun
{
public:
    ConditionsRun(XAPTRuleScope scope, const QJsonObject &context, QString debugData,
                  const XAPTConditionsRewriter &rewriter, bool debug)
        : m_scopeText(XAPTRuleEngine::scopeToString(scope))
        , m_context(context)
        , m_debugData(std::move(debugData))
        , m_rewriter(rewriter)
        , m_debug(debug)
    {
    }

    // Whether the conditions hold; a rule that cannot be evaluated is warned
    // about and does not match.
    bool matches(const XAPTRuleDefinition &rule, const XAPTCompiledConditions *compiled)
    {
        if (!compiled) {
            qWarning() << "XAPT rule has no compiled conditions:" << rule.id;
            return false;
        }
        try {
            return evaluated(rule, *compiled);
        } catch (const std::exception &error) {
            qWarning().noquote()
                << QStringLiteral(
                       "XAPT rule conditions failed to evaluate: rule=%1 name=%2 scope=%3 error=%4")
                       .arg(rule.id, rule.name, m_scopeText, QString::fromUtf8(error.what()));
            return false;
        }
    }

private:
    bool evaluated(const XAPTRuleDefinition &rule, const XAPTCompiledConditions &compiled)
    {
        nlohmann::json rewritten;
        const nlohmann::json *logic = &compiled.logic;
        if (m_rewriter) {
            bool ok = true;
            const QJsonValue conditions = m_rewriter(QJsonValue(rule.conditions), &ok);
            if (!ok) {
                qWarning().noquote() << QStringLiteral("XAPT streamed body rule uses an "
                                                       "unsupported body expression: rule=%1 "
                                                       "name=%2 scope=%3")
                                            .arg(rule.id, rule.name, m_scopeText);
                return false;
            }
            rewritten = evaluatorValue(conditions);
            logic = &rewritten;
        }
        if (!m_data)
            m_data = nlohmann::json::parse(
                QJsonDocument(m_context).toJson(QJsonDocument::Compact).constData());
        nlohmann::json result;
        {
            const QMutexLocker locker(&evaluatorLock());
            result = json_logic::JsonLogic::GetInstance()->apply(*logic, *m_data);
        }
        const bool matched = isTruthy(result);
        if (m_debug) {
            const QString logicText = m_rewriter ? compactText(*logic)
                                                 : QString::fromUtf8(compiled.conditionsJson);
            writeDebug(QStringLiteral("conditions rule=%1 name=%2 scope=%3 matched=%4 result=%5 "
                                      "logic=%6 data=%7")
                           .arg(rule.id, rule.name, m_scopeText,
                                matched ? QStringLiteral("true") : QStringLiteral("false"),
                                compactText(result), Log::limitDebugText(logicText),
                                Log::limitDebugText(m_debugData)));
        }
        return matched;
    }

    const QString m_scopeText;
    const QJsonObject &m_context;
    const QString m_debugData;
    const XAPTConditionsRewriter &m_rewriter;
    const bool m_debug;
    std::optional<nlohmann::json> m_data;
};

} // namespace

QList<XAPTRuleMatch> XAPTRuleEngine::evaluate(XAPTRuleScope scope, XAPTRuleDirection direction,
                                              const QJsonObject &context)
{
    return evaluateScoped(scope, direction, context, {}, {}, {});
}

QList<XAPTRuleMatch> XAPTRuleEngine::evaluateScoped(
    XAPTRuleScope scope, XAPTRuleDirection direction, const QJsonObject &context,
    const QStringList &requiredFields, const QStringList &excludedFields,
    const XAPTConditionsRewriter &rewriter)
{
    QList<XAPTRuleMatch> matches;
    const QJsonObject merged = contextWithPageContext(context);
    const QString matchedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const bool debug = DebugSwitches::ofProcess().onFor(scope);
    // Only debug lines show the context, so only they pay for its redacted text.
    const QString debugData =
        debug ? compactText(Log::redactForDebug(merged, QString()).toObject()) : QString();
    const QString scopeText = scopeToString(scope);
    if (debug)
        writeDebug(QStringLiteral("evaluate scope=%1 direction=%2 context=%3")
                       .arg(scopeText, directionToString(direction),
                            Log::limitDebugText(debugData)));
    const XAPTRuleSnapshot rules = snapshot();
    ConditionsRun conditions(scope, merged, debugData, rewriter, debug);
    QVariantList maps;
    for (const XAPTRuleDefinition &rule : rules.rules) {
        if (rule.scope != scope)
            continue;
        const bool enabled = rules.isEnabled(rule);
        if (const auto skip = skipLine(rule, enabled, direction, merged, requiredFields,
                                       excludedFields, debug)) {
            if (debug)
                writeDebug(*skip);
            continue;
        }
        if (!rule.conditions.isEmpty()
            && !conditions.matches(rule, rules.compiledConditions.value(rule.sourceIndex).get()))
            continue;
        matches.append({rule.id, rule.name, rule.priority, rule.actions, merged});
        maps.append(matchedRuleMap(rule, scope, matchedAt, enabled,
                                   rules.runtimeOverrides.contains(rule.id)));
        if (debug)
            writeDebug(QStringLiteral("match rule=%1 name=%2 scope=%3 actions=%4")
                           .arg(rule.id, rule.name, scopeText,
                                QString::number(rule.actions.size())));
    }
    if (!maps.isEmpty())
        rememberMatchedRuleBatch(maps);
    if (debug)
        writeDebug(QStringLiteral("evaluate done scope=%1 matches=%2")
                       .arg(scopeText, QString::number(matches.size())));
    return matches;
}

std::optional<QString> XAPTRuleEngine::skipLine(const XAPTRuleDefinition &rule, bool enabled,
                                                XAPTRuleDirection direction,
                                                const QJsonObject &context,
                                                const QStringList &requiredFields,
                                                const QStringList &excludedFields, bool debug)
{
    // Each line is only written when debugging, so it is only built then.
    const auto line = [&rule, debug](const QString &reason) {
        return debug ? QStringLiteral("skip rule=%1 name=%2 reason=%3")
                           .arg(rule.id, rule.name, reason)
                     : QString();
    };
    const auto fieldsLine = [&rule, &line, debug](const char *reason, const QStringList &fields) {
        return debug ? line(QStringLiteral("%1 fields=%2 conditions=%3")
                                .arg(QLatin1String(reason), fields.join(QLatin1Char(',')),
                                     Log::limitDebugText(compactText(rule.conditions))))
                     : QString();
    };
    if (!enabled)
        return line(QStringLiteral("runtime-disabled"));
    // A both-only scope takes every direction, Unknown included.
    if (!directionMatches(rule.scope, rule.direction, direction))
        return debug ? line(QStringLiteral("direction rule_direction=%1 event_direction=%2")
                                .arg(directionToString(rule.direction),
                                     directionToString(direction)))
                     : QString();
    if (!ruleTargetMatches(rule, context))
        return debug ? line(QStringLiteral("target domain=%1 url=%2").arg(rule.domain, rule.url))
                     : QString();
    if (!requiredFields.isEmpty() && !conditionsReferenceAnyField(rule.conditions, requiredFields))
        return fieldsLine("required-condition-field", requiredFields);
    if (!excludedFields.isEmpty() && conditionsReferenceAnyField(rule.conditions, excludedFields))
        return fieldsLine("excluded-condition-field", excludedFields);
    return std::nullopt;
}

QVariantMap XAPTRuleEngine::matchedRuleMap(const XAPTRuleDefinition &rule, XAPTRuleScope scope,
                                           const QString &matchedAt, bool enabled,
                                           bool overridden) const
{
    QVariantMap map = ruleStateMap(rule, scope, enabled, overridden);
    map.insert(QStringLiteral("matchedAt"), matchedAt);
    return map;
}

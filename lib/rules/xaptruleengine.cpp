#include "rules/xaptruleengine.h"

#include "rules/xaptcompiledconditions.h"
#include "rules/xaptextraoperators.h"
#include "rules/xaptrequestbodyinspection.h"
#include "rules/xaptrulesfilereader.h"
#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

namespace {

// Concurrent first constructions wait here until the operators are in, so no
// engine evaluates without them.
void addExtraOperatorsOnce()
{
    static std::once_flag once;
    try {
        std::call_once(once, XAPTExtraOperators::registerAll);
    } catch (const std::exception &error) {
        // Conditions using the operators would silently stop matching.
        qFatal("XAPT extra condition operators could not be added: %s", error.what());
    }
}

bool precedes(const XAPTRuleDefinition &a, const XAPTRuleDefinition &b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority;
    return a.sourceIndex < b.sourceIndex;
}

const XAPTRuleDefinition *findRule(const QList<XAPTRuleDefinition> &rules, const QString &id)
{
    const auto found =
        std::find_if(rules.cbegin(), rules.cend(),
                     [&id](const XAPTRuleDefinition &rule) { return rule.id == id; });
    return found == rules.cend() ? nullptr : &*found;
}

} // namespace

XAPTRuleEngine::XAPTRuleEngine(const QString &rulesFilePath, QObject *parent)
    : QObject(parent)
    , m_configuredPath(QDir::fromNativeSeparators(rulesFilePath).trimmed())
{
    addExtraOperatorsOnce();
}

XAPTRuleEngine::XAPTRuleEngine(QObject *parent)
    : XAPTRuleEngine(QString(), parent)
{
}

XAPTRuleEngine::~XAPTRuleEngine() = default;

QString XAPTRuleEngine::rulesFilePath() const
{
    if (!m_configuredPath.isEmpty())
        return m_configuredPath;
    return FileSystemUtil::getUserFileName(QStringLiteral("rules.json"));
}

bool XAPTRuleEngine::load()
{
    const QString path = rulesFilePath();
    if (!QFileInfo::exists(path)) {
        qInfo().noquote() << "XAPT rules file not found; starting without local rules:" << path;
        commitRules({}, {});
        return true;
    }
    XAPTRulesFileReader reader(path);
    QString message;
    if (!reader.read(&message)) {
        reject(QStringLiteral("%1: %2").arg(path, message));
        return false;
    }
    QList<XAPTRuleDefinition> rules = reader.takeRules();
    qInfo().noquote() << "XAPT rules file loaded:" << rules.size() << "rules from" << path;
    commitRules(std::move(rules), reader.takeCompiledConditions());
    return true;
}

void XAPTRuleEngine::commitRules(
    QList<XAPTRuleDefinition> rules,
    QHash<int, QSharedPointer<XAPTCompiledConditions>> compiledConditions)
{
    replaceRules(std::move(rules), std::move(compiledConditions));
    // What was matched belongs to the rules just replaced.
    m_lastMatchedRule.clear();
    m_lastMatchedRuleBatch.clear();
    m_matchedRuleBatches.clear();
    m_batchSequence = 0;
    emit rulesChanged();
    emit lastMatchedRuleChanged();
    emit loadStateChanged();
}

int XAPTRuleEngine::ruleCount() const
{
    QReadLocker locker(&m_rulesLock);
    return int(m_rules.size());
}

QList<XAPTRuleDefinition> XAPTRuleEngine::rulesForScope(XAPTRuleScope scope) const
{
    QList<XAPTRuleDefinition> found;
    for (const XAPTRuleDefinition &rule : snapshot().rules) {
        if (rule.scope == scope)
            found.append(rule);
    }
    return found;
}

bool XAPTRuleEngine::hasLoadError() const
{
    QReadLocker locker(&m_rulesLock);
    return !m_lastLoadError.isEmpty();
}

QString XAPTRuleEngine::lastLoadError() const
{
    QReadLocker locker(&m_rulesLock);
    return m_lastLoadError;
}

QVariantList XAPTRuleEngine::ruleRows() const
{
    const XAPTRuleSnapshot rules = snapshot();
    QVariantList rows;
    rows.reserve(rules.rules.size());
    for (const XAPTRuleDefinition &rule : rules.rules)
        rows.append(ruleStateMap(rule, rule.scope, rules.isEnabled(rule),
                                 rules.runtimeOverrides.contains(rule.id)));
    return rows;
}

bool XAPTRuleEngine::setRuleRuntimeEnabled(const QString &ruleId, bool enabled)
{
    const QString id = ruleId.trimmed();
    if (id.isEmpty())
        return false;
    {
        QWriteLocker locker(&m_rulesLock);
        if (!findRule(m_rules, id))
            return false;
        m_runtimeOverrides.insert(id, enabled);
    }
    emit rulesChanged();
    refreshLastMatchedRule(id, enabled, true);
    return true;
}

void XAPTRuleEngine::clearRuleRuntimeOverrides()
{
    QList<XAPTRuleDefinition> rules;
    {
        QWriteLocker locker(&m_rulesLock);
        if (m_runtimeOverrides.isEmpty())
            return;
        m_runtimeOverrides.clear();
        rules = m_rules;
    }
    emit rulesChanged();
    const QString id = m_lastMatchedRule.value(QStringLiteral("id")).toString();
    if (const XAPTRuleDefinition *rule = findRule(rules, id))
        refreshLastMatchedRule(id, rule->enabled, false);
}

QVariantMap XAPTRuleEngine::ruleStateMap(const XAPTRuleDefinition &rule, XAPTRuleScope scope,
                                         bool enabled, bool overridden)
{
    return {
        {QStringLiteral("id"), rule.id},
        {QStringLiteral("name"), rule.name.trimmed().isEmpty() ? rule.id : rule.name},
        {QStringLiteral("scope"), scopeToString(scope)},
        {QStringLiteral("direction"), directionToString(rule.direction)},
        {QStringLiteral("priority"), rule.priority},
        {QStringLiteral("jsonEnabled"), rule.enabled},
        {QStringLiteral("runtimeEnabled"), enabled},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("overridden"), overridden},
    };
}

void XAPTRuleEngine::refreshLastMatchedRule(const QString &ruleId, bool enabled, bool overridden)
{
    if (m_lastMatchedRule.value(QStringLiteral("id")).toString() != ruleId)
        return;
    m_lastMatchedRule.insert(QStringLiteral("runtimeEnabled"), enabled);
    m_lastMatchedRule.insert(QStringLiteral("enabled"), enabled);
    m_lastMatchedRule.insert(QStringLiteral("overridden"), overridden);
    emit lastMatchedRuleChanged();
}

void XAPTRuleEngine::reject(const QString &text)
{
    {
        QWriteLocker locker(&m_rulesLock);
        m_lastLoadError = text;
    }
    qCritical().noquote() << "XAPT rules file rejected:" << text;
    emit loadStateChanged();
    emit loadFailed(text);
}

XAPTRuleSnapshot XAPTRuleEngine::snapshot() const
{
    QReadLocker locker(&m_rulesLock);
    return {m_rules, m_runtimeOverrides, m_compiledConditions};
}

void XAPTRuleEngine::replaceRules(
    QList<XAPTRuleDefinition> rules,
    QHash<int, QSharedPointer<XAPTCompiledConditions>> compiledConditions)
{
    std::stable_sort(rules.begin(), rules.end(), precedes);
    QHash<QString, bool> noOverrides;
    QString noError;
    // Swapped, not assigned: the old store is released after the lock, not under it.
    QWriteLocker locker(&m_rulesLock);
    m_rules.swap(rules);
    m_compiledConditions.swap(compiledConditions);
    m_runtimeOverrides.swap(noOverrides);
    m_lastLoadError.swap(noError);
}

bool XAPTRuleEngine::insertRequestBodyInspection(
    quint32 requestId, const QSharedPointer<XAPTRequestBodyInspection> &inspection)
{
    QMutexLocker locker(&m_inspectionsMutex);
    if (m_requestBodyInspections.contains(requestId))
        return false;
    m_requestBodyInspections.insert(requestId, inspection);
    return true;
}

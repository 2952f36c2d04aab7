#include "rules/xaptruleengine.h"

#include "rules/xaptcompiledconditions.h"
#include "rules/xaptextraoperators.h"
#include "rules/xaptrequestbodyinspection.h"

#include <QDir>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <exception>
#include <mutex>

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

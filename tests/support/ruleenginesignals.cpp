#include "ruleenginesignals.h"

#include "rules/xaptruleengine.h"

RuleEngineSignals::RuleEngineSignals(XAPTRuleEngine *engine)
{
    connect(engine, &XAPTRuleEngine::rulesChanged, this,
            [this] { m_names.append(QStringLiteral("rulesChanged")); });
    connect(engine, &XAPTRuleEngine::lastMatchedRuleChanged, this,
            [this] { m_names.append(QStringLiteral("lastMatchedRuleChanged")); });
    connect(engine, &XAPTRuleEngine::loadStateChanged, this,
            [this] { m_names.append(QStringLiteral("loadStateChanged")); });
    connect(engine, &XAPTRuleEngine::loadFailed, this, [this](const QString &message) {
        m_names.append(QStringLiteral("loadFailed=") + message);
    });
}

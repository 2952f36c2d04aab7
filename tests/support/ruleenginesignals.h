#pragma once

#include <QObject>
#include <QStringList>

class XAPTRuleEngine;

// The engine's change signals by name, in the order they came; loadFailed
// with its message after a "=".
class RuleEngineSignals : public QObject
{
public:
    explicit RuleEngineSignals(XAPTRuleEngine *engine);

    QStringList names() const { return m_names; }
    void clear() { m_names.clear(); }

private:
    QStringList m_names;
};

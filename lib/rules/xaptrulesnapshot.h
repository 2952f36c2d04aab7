#pragma once

#include "rules/xaptruledefinition.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>
#include <QString>

struct XAPTCompiledConditions;

// The rule set that one evaluation works on: copies of the engine's store,
// taken together under its read lock. The containers are implicitly shared, so
// taking one costs a few reference counts.
struct XAPTRuleSnapshot
{
    // In rule order.
    QList<XAPTRuleDefinition> rules;
    // Rule id to the enabled state set at run time.
    QHash<QString, bool> runtimeOverrides;
    // By sourceIndex, for the rules with conditions.
    QHash<int, QSharedPointer<XAPTCompiledConditions>> compiledConditions;

    // The run-time override of the rule's id when there is one, else what the file says.
    bool isEnabled(const XAPTRuleDefinition &rule) const
    {
        return runtimeOverrides.value(rule.id, rule.enabled);
    }
};

#pragma once

#include "rules/xaptruleactiontype.h"

#include <QJsonObject>

// One action of a rule, as the rules file writes it.
struct XAPTRuleAction
{
    // Never Unknown in a stored rule.
    XAPTRuleActionType type = XAPTRuleActionType::Unknown;
    // The action's "cooldown_seconds", or the rule's for the actions that inherit it.
    int cooldownSeconds = 0;
    // The action's object without its "type"; empty for an action written as a bare name.
    QJsonObject options;
};

#pragma once

#include "rules/xaptruleaction.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One rule that matched an event.
struct XAPTRuleMatch
{
    QString ruleId;
    QString ruleName;
    int priority = 100;
    QList<XAPTRuleAction> actions;
    // What the conditions saw: the event's context merged with the page context.
    QJsonObject context;
};

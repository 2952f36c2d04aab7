#pragma once

#include "rules/xaptruleaction.h"
#include "rules/xaptruledirection.h"
#include "rules/xaptrulescope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// One rule of a rules file. The defaults are those of a rule that leaves the
// member out.
struct XAPTRuleDefinition
{
    // Trimmed; never empty and unique within one store.
    QString id;
    QString name;
    // As written in the file; a run-time override may change the effective state.
    bool enabled = true;
    // First key of the rule order: smaller numbers come first.
    int priority = 100;
    // 0-based position in the file's "rules": second key of the rule order and
    // key of the rule's compiled conditions.
    int sourceIndex = 0;
    XAPTRuleScope scope = XAPTRuleScope::Unknown;
    XAPTRuleDirection direction = XAPTRuleDirection::Unknown;
    QString domain = QStringLiteral("*");
    QString url = QStringLiteral("*");
    QList<XAPTRuleAction> actions;
    // Empty when the rule has no conditions.
    QJsonObject conditions;
    QJsonObject event;
    QJsonObject transform;
    QJsonArray mapping;
    // The rule's whole object as it was read.
    QJsonObject source;
};

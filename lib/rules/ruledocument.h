#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

// The rule manager's side of the rules file: the exact checks of a rule list
// (names as the catalogue spells them), the move of rule-level cooldowns into
// the actions, and the document that a save writes. Rules are the editor's
// maps, one per rule object of the file. Without state; any thread may call it.
class NORVALIB_EXPORT RuleDocument
{
public:
    RuleDocument() = delete;

    // Checks the rules one after the other; on false the first failure's
    // translated message goes to message when given. An empty list is valid.
    static bool validateRuleList(const QVariantList &rules, QString *message);
    // Every rule-level "cooldown_seconds" moved into the rule's Log, Alert,
    // CreateEvent and TakeScreenshot actions that carry none; every rule gets
    // an "actions" list. Nothing else changes.
    static QVariantList normalizedRules(const QVariantList &rules);
    // The root object a save writes: version 1, the current UTC second and
    // the normalised rules.
    static QJsonObject documentFromRules(const QVariantList &rules);
    // Whether the root's "version", when present, is the number 1.
    static bool versionSupported(const QJsonObject &root);
    // "Outbound", "Inbound" or "Both": the one direction a scope allows;
    // "Both" for any text that is not an outbound or inbound scope.
    static QString defaultDirectionForScope(const QString &scope);
    static bool isNonNegativeInteger(const QVariant &value);
};

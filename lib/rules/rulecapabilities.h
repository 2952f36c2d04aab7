#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The catalogue of what a rule may say: the implemented scopes, the action
// names, which actions a scope allows and which stay allowed once the
// conditions read given fields. Names count only when, trimmed, they equal a
// catalogue name exactly. Every member may be called from any thread.
class NORVALIB_EXPORT RuleCapabilities
{
public:
    RuleCapabilities() = delete;

    static QStringList implementedScopeNames();
    static bool scopeImplemented(const QString &scope);
    static QStringList actionNames();
    // The scope's actions for conditions that read no field; empty for a scope
    // that is not implemented.
    static QStringList actionNamesForScope(const QString &scope);
    // The scope's actions that every one of the fields keeps allowed.
    static QStringList actionNamesForProperties(const QString &scope,
                                                const QStringList &properties);
    static bool actionAllowedForScope(const QString &scope, const QString &action);
    static bool actionAllowedForProperties(const QString &scope, const QString &action,
                                           const QStringList &properties);
    static bool actionAllowedForConditions(const QString &scope, const QString &action,
                                           const QJsonObject &conditions);
    // The fields that the conditions' "var" operations read, trimmed and
    // lower-cased, each once, sorted without regard to case.
    static QStringList conditionProperties(const QJsonObject &conditions);
};

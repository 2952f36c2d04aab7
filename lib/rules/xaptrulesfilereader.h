#pragma once

#include "rules/xaptruleaction.h"
#include "rules/xaptruledefinition.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>

struct XAPTCompiledConditions;

// Reads one rules file into a rule set the engine can take as it is: every
// rule checked, its conditions compiled. The first failed check refuses the
// whole file; nothing of it is repaired.
class XAPTRulesFileReader
{
public:
    explicit XAPTRulesFileReader(const QString &path);

    // False with the reason (without the path) when the file is refused.
    bool read(QString *message);
    // In file order; the engine puts them in rule order.
    QList<XAPTRuleDefinition> takeRules();
    QHash<int, QSharedPointer<XAPTCompiledConditions>> takeCompiledConditions();

private:
    bool readRoot(QJsonObject *root, QString *message) const;
    bool readRule(const QJsonValue &element, int position, QString *message);
    bool checkRule(const XAPTRuleDefinition &rule, const QJsonObject &object,
                   QString *message) const;
    bool checkActions(const XAPTRuleDefinition &rule, const QJsonObject &object,
                      QString *message) const;
    static bool checkAction(const XAPTRuleDefinition &rule, const QJsonValue &entry, int number,
                            QString *message);
    static bool checkCooldown(const QString &id, const XAPTRuleAction &action,
                              const QJsonValue &entry, QString *message);
    static bool checkOptions(const QString &id, const XAPTRuleAction &action, QString *message);
    bool compile(const XAPTRuleDefinition &rule, QString *message);

    const QString m_path;
    QSet<QString> m_ids;
    QList<XAPTRuleDefinition> m_rules;
    QHash<int, QSharedPointer<XAPTCompiledConditions>> m_compiledConditions;
};

/*
 * Builds rules as JSON, writes them through the folder and has an engine read them back, so tests
 * use the same load as a real rules file. loadedRuleEngine() is a new engine plus reloadRules();
 * the id helpers reduce results to lists that compare easily.
 */
#include "loadedruleengine.h"

#include <QRegularExpression>
#include <QtTest>

QJsonObject ruleObject(const QString &id, const QString &scope, const QString &direction,
                       const QJsonObject &extra)
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("scope"), scope},
                       {QStringLiteral("direction"), direction},
                       {QStringLiteral("actions"), QJsonArray{QStringLiteral("Log")}}};
    // insert() replaces a member that is already there, so an extra "actions" takes the place of
    // the Log action.
    for (auto member = extra.constBegin(); member != extra.constEnd(); ++member)
        object.insert(member.key(), member.value());
    return object;
}

QJsonObject fieldEquals(const QString &field, const QJsonValue &value)
{
    return {
        {QStringLiteral("=="), QJsonArray{QJsonObject{{QStringLiteral("var"), field}}, value}}};
}

std::unique_ptr<OpenRuleEngine> loadedRuleEngine(const RulesFileFolder &folder,
                                                 const QJsonArray &rules)
{
    auto engine = std::make_unique<OpenRuleEngine>(folder.path());
    if (!reloadRules(*engine, folder, rules))
        return nullptr;
    return engine;
}

bool reloadRules(XAPTRuleEngine &engine, const RulesFileFolder &folder, const QJsonArray &rules)
{
    if (!folder.writeRules(rules))
        return false;
    // Announced before load(), as QTest needs, and only after the file was written: an announced
    // message that never comes fails the test.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    return engine.load();
}

QStringList matchedIds(const QList<XAPTRuleMatch> &matches)
{
    QStringList ids;
    for (const XAPTRuleMatch &match : matches)
        ids.append(match.ruleId);
    return ids;
}

QStringList batchRuleIds(const QVariantMap &batch)
{
    QStringList ids;
    for (const QVariant &rule : batch.value(QStringLiteral("rules")).toList())
        ids.append(rule.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

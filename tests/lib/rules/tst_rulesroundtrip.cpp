#include "rulesfilefolder.h"
#include "rules/rulemanagerbackend.h"
#include "rules/xaptruleaction.h"
#include "rules/xaptruledefinition.h"
#include "rules/xaptruleengine.h"
#include "rules/xaptrulesnapshot.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Opens the engine's rule store, as an evaluation reads it.
class LoadedEngine : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::snapshot;
    using XAPTRuleEngine::XAPTRuleEngine;
};

QVariantMap fromJson(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

// "Type:cooldown" for each action, in the rule's order.
QStringList actionsOf(const XAPTRuleDefinition &rule)
{
    QStringList actions;
    for (const XAPTRuleAction &action : rule.actions)
        actions.append(XAPTRuleEngine::actionTypeToString(action.type) + ":"
                       + QString::number(action.cooldownSeconds));
    return actions;
}

} // namespace

// The rule manager writes the file that the engine reads: what one saves the
// other loads, and where they read a hand-written file differently.
class TestRulesRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void savedListLoadsInEngine();
    void readersDiffer_data();
    void readersDiffer();

private:
    QTemporaryDir m_folder;
};

void TestRulesRoundTrip::savedListLoadsInEngine()
{
    const QVariantList rules{
        fromJson(R"({"id": "first-five", "scope": "Request", "direction": "Outbound",
                     "priority": 5, "cooldown_seconds": 30,
                     "actions": [{"type": "Log", "level": "info"}, {"type": "Block"}]})"),
        fromJson(R"({"id": "default", "scope": "Response", "direction": "Inbound",
                     "cooldown_seconds": 60,
                     "actions": [{"type": "Alert", "severity": "high", "cooldown_seconds": 7}]})"),
        fromJson(R"({"id": "second-five", "scope": "PageLoad", "direction": "Both",
                     "priority": 5, "conditions": {"==": [{"var": "title"}, "Shop"]},
                     "actions": [{"type": "TakeScreenshot", "format": "png"}]})"),
        fromJson(R"({"id": "early", "scope": "Request", "direction": "Outbound", "priority": -1,
                     "conditions": {"==": [{"var": "request_url"}, "https://a.test/"]},
                     "actions": [{"type": "RedirectToUrl", "url": "https://b.test/"}]})"),
    };
    const QString path = m_folder.filePath("saved/rules.json");
    RuleManagerBackend backend;
    const QVariantMap saved = backend.saveRules(path, rules);
    QVERIFY2(saved.value("ok").toBool(), qPrintable(saved.value("message").toString()));

    LoadedEngine engine(path);
    QVERIFY2(engine.load(), qPrintable(engine.lastLoadError()));
    const QList<XAPTRuleDefinition> loaded = engine.snapshot().rules;
    QStringList ids, scopes, directions;
    QList<QStringList> actions;
    for (const XAPTRuleDefinition &rule : loaded) {
        ids.append(rule.id);
        scopes.append(XAPTRuleEngine::scopeToString(rule.scope));
        directions.append(XAPTRuleEngine::directionToString(rule.direction));
        actions.append(actionsOf(rule));
    }
    QCOMPARE(ids, (QStringList{"early", "first-five", "second-five", "default"}));
    QCOMPARE(scopes, (QStringList{"Request", "Request", "PageLoad", "Response"}));
    QCOMPARE(directions, (QStringList{"Outbound", "Outbound", "Both", "Inbound"}));
    // The rule-level cooldowns were moved into the actions that take one.
    QCOMPARE(actions,
             (QList<QStringList>{
                 {"RedirectToUrl:0"}, {"Log:30", "Block:0"}, {"TakeScreenshot:0"}, {"Alert:7"}}));

    // Loaded back by the rule manager, the list is the one it saved.
    const QVariantMap reloaded = backend.loadRules(path);
    QVERIFY(reloaded.value("ok").toBool());
    QCOMPARE(reloaded.value("rules").toList().size(), rules.size());
    QCOMPARE(backend.saveRules(path, reloaded.value("rules").toList()).value("ok"), true);
    LoadedEngine again(path);
    QVERIFY(again.load());
    QCOMPARE(again.ruleCount(), engine.ruleCount());
}

void TestRulesRoundTrip::readersDiffer_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<bool>("engineLoads");
    QTest::addColumn<bool>("managerLoads");

    const auto row = [](const char *name, const char *rule, bool engine, bool manager) {
        QTest::newRow(name) << QByteArray(rule) << engine << manager;
    };
    row("as the manager writes it",
        R"({"id": "r", "scope": "Request", "direction": "Outbound", "actions": [{"type": "Log"}]})",
        true, true);
    row("null conditions",
        R"({"id": "r", "scope": "Request", "direction": "Outbound", "conditions": null,
            "actions": [{"type": "Log"}]})",
        false, true);
    row("no direction", R"({"id": "r", "scope": "PageLoad", "actions": [{"type": "Log"}]})", true,
        false);
    row("bare action name",
        R"({"id": "r", "scope": "Request", "direction": "Outbound", "actions": ["Log"]})", true,
        false);
    row("single action",
        R"({"id": "r", "scope": "Request", "direction": "Outbound", "action": {"type": "Log"}})",
        true, false);
    row("lower-case scope",
        R"({"id": "r", "scope": "request", "direction": "Outbound", "actions": [{"type": "Log"}]})",
        true, false);
    row("separated scope",
        R"({"id": "r", "scope": "request-header", "direction": "outbound",
            "actions": [{"type": "Log"}]})",
        true, false);
}

void TestRulesRoundTrip::readersDiffer()
{
    QFETCH(QByteArray, rule);
    QFETCH(bool, engineLoads);
    QFETCH(bool, managerLoads);

    const RulesFileFolder folder;
    QVERIFY(folder.write(R"({"version": 1, "rules": [)" + rule + "]}"));
    XAPTRuleEngine engine(folder.path());
    QCOMPARE(engine.load(), engineLoads);
    QCOMPARE(engine.ruleCount(), engineLoads ? 1 : 0);
    RuleManagerBackend backend;
    const QVariantMap loaded = backend.loadRules(folder.path());
    QCOMPARE(loaded.value("ok").toBool(), managerLoads);
    QCOMPARE(loaded.contains("rules"), managerLoads);
}

QTEST_GUILESS_MAIN(TestRulesRoundTrip)

#include "tst_rulesroundtrip.moc"

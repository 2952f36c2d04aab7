#include "rules/xaptruleengine.h"
#include "rules/xaptrulesnapshot.h"
#include "ruleenginesignals.h"
#include "rulesfilefolder.h"

#include <QJsonObject>
#include <QtTest>

namespace {

// Opens the store so that a test sees the enabled state evaluation will use.
class StoreEngine : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::snapshot;
    using XAPTRuleEngine::XAPTRuleEngine;
};

QJsonObject rule(const QString &id, const QJsonObject &extra = {})
{
    QJsonObject object{{"id", id},
                       {"scope", "Request"},
                       {"direction", "Outbound"},
                       {"actions", QJsonArray{"Block"}}};
    for (auto member = extra.constBegin(); member != extra.constEnd(); ++member)
        object.insert(member.key(), member.value());
    return object;
}

// rule-7 is on in its file, rule-off is off.
const QJsonArray TwoRules{rule("rule-7"), rule("rule-off", {{"enabled", false}})};

QVariantMap rowOf(const XAPTRuleEngine &engine, const QString &id)
{
    for (const QVariant &row : engine.ruleRows()) {
        if (row.toMap().value("id").toString() == id)
            return row.toMap();
    }
    return {};
}

} // namespace

class TestXaptRuleRows : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rowKeys();
    void shownNames_data();
    void shownNames();
    void rowOrder();
    void settingOverride_data();
    void settingOverride();
    void overrideStates_data();
    void overrideStates();
    void overrideReplaced();
    void clearingOverrides();
    void clearingWithoutOverrides();
    void overridesAcrossLoads_data();
    void overridesAcrossLoads();

private:
    // An engine over the folder's file, loaded with the rules.
    std::unique_ptr<StoreEngine> loadedEngine(const QJsonArray &rules);

    std::unique_ptr<RulesFileFolder> m_folder;
};

void TestXaptRuleRows::init()
{
    m_folder = std::make_unique<RulesFileFolder>();
    QVERIFY(m_folder->isValid());
}

std::unique_ptr<StoreEngine> TestXaptRuleRows::loadedEngine(const QJsonArray &rules)
{
    if (!m_folder->writeRules(rules))
        return nullptr;
    auto engine = std::make_unique<StoreEngine>(m_folder->path());
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^XAPT rules file loaded")));
    if (!engine->load())
        return nullptr;
    return engine;
}

void TestXaptRuleRows::rowKeys()
{
    const auto engine =
        loadedEngine({rule("r", {{"name", "Uploads"}, {"priority", -3}, {"enabled", false}}),
                      QJsonObject{{"id", "c"},
                                  {"scope", "click"},
                                  {"direction", "both"},
                                  {"actions", "Log"},
                                  {"action", "Log"}}});
    QVERIFY(engine);
    const QVariantList rows = engine->ruleRows();
    QCOMPARE(rows, QVariantList({QVariantMap{{"id", "r"},
                                             {"name", "Uploads"},
                                             {"scope", "Request"},
                                             {"direction", "Outbound"},
                                             {"priority", -3},
                                             {"jsonEnabled", false},
                                             {"runtimeEnabled", false},
                                             {"enabled", false},
                                             {"overridden", false}},
                                 QVariantMap{{"id", "c"},
                                             {"name", "c"},
                                             {"scope", "Click"},
                                             {"direction", "Both"},
                                             {"priority", 100},
                                             {"jsonEnabled", true},
                                             {"runtimeEnabled", true},
                                             {"enabled", true},
                                             {"overridden", false}}}));
    QCOMPARE(engine->property("ruleRows").toList(), rows);
    QCOMPARE(rows.at(0).toMap().value("priority").metaType(), QMetaType::fromType<int>());
}

void TestXaptRuleRows::shownNames_data()
{
    QTest::addColumn<QJsonValue>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("left out") << QJsonValue(QJsonValue::Undefined) << "rule-1";
    QTest::newRow("empty") << QJsonValue("") << "rule-1";
    QTest::newRow("spaces only") << QJsonValue("   ") << "rule-1";
    QTest::newRow("surrounding spaces kept") << QJsonValue("  Login form  ") << "  Login form  ";
    QTest::newRow("a number") << QJsonValue(5) << "rule-1";
}

void TestXaptRuleRows::shownNames()
{
    QFETCH(QJsonValue, name);
    QFETCH(QString, shown);
    QJsonObject extra;
    if (!name.isUndefined())
        extra.insert("name", name);
    const auto engine = loadedEngine({rule(" rule-1 ", extra)});
    QVERIFY(engine);
    QCOMPARE(engine->ruleRows().value(0).toMap().value("name").toString(), shown);
    QCOMPARE(engine->ruleRows().value(0).toMap().value("id").toString(), QStringLiteral("rule-1"));
}

void TestXaptRuleRows::rowOrder()
{
    const auto engine =
        loadedEngine({rule("a", {{"priority", 5}}), rule("b"), rule("c", {{"priority", 5}}),
                      rule("d", {{"priority", -1}})});
    QVERIFY(engine);
    QStringList ids;
    for (const QVariant &row : engine->ruleRows())
        ids.append(row.toMap().value("id").toString());
    QCOMPARE(ids, QStringList({"d", "a", "c", "b"}));
}

void TestXaptRuleRows::settingOverride_data()
{
    QTest::addColumn<QString>("ruleId");
    QTest::addColumn<bool>("found");

    QTest::newRow("exact") << "rule-7" << true;
    QTest::newRow("surrounded by spaces") << " rule-7 " << true;
    QTest::newRow("tab and newline") << "\trule-7\n" << true;
    QTest::newRow("other case") << "RULE-7" << false;
    QTest::newRow("prefix") << "rule-" << false;
    QTest::newRow("unknown") << "rule-8" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("spaces only") << "   " << false;
}

void TestXaptRuleRows::settingOverride()
{
    QFETCH(QString, ruleId);
    QFETCH(bool, found);
    const auto engine = loadedEngine(TwoRules);
    QVERIFY(engine);
    RuleEngineSignals order(engine.get());

    QCOMPARE(engine->setRuleRuntimeEnabled(ruleId, false), found);

    QCOMPARE(order.names(), found ? QStringList{"rulesChanged"} : QStringList());
    QCOMPARE(rowOf(*engine, "rule-7").value("overridden").toBool(), found);
    QCOMPARE(rowOf(*engine, "rule-7").value("enabled").toBool(), !found);
    QCOMPARE(rowOf(*engine, "rule-off").value("overridden").toBool(), false);
    const XAPTRuleSnapshot store = engine->snapshot();
    QCOMPARE(store.runtimeOverrides.keys(), found ? QStringList{"rule-7"} : QStringList());
}

void TestXaptRuleRows::overrideStates_data()
{
    QTest::addColumn<QString>("ruleId");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("jsonEnabled");

    QTest::newRow("on to on") << "rule-7" << true << true;
    QTest::newRow("on to off") << "rule-7" << false << true;
    QTest::newRow("off to on") << "rule-off" << true << false;
    QTest::newRow("off to off") << "rule-off" << false << false;
}

void TestXaptRuleRows::overrideStates()
{
    QFETCH(QString, ruleId);
    QFETCH(bool, enabled);
    QFETCH(bool, jsonEnabled);
    const auto engine = loadedEngine(TwoRules);
    QVERIFY(engine);

    QVERIFY(engine->setRuleRuntimeEnabled(ruleId, enabled));

    const QVariantMap row = rowOf(*engine, ruleId);
    QCOMPARE(row.value("jsonEnabled").toBool(), jsonEnabled);
    QCOMPARE(row.value("runtimeEnabled").toBool(), enabled);
    QCOMPARE(row.value("enabled").toBool(), enabled);
    QCOMPARE(row.value("overridden").toBool(), true);
    // What evaluation will go by.
    const XAPTRuleSnapshot store = engine->snapshot();
    for (const XAPTRuleDefinition &definition : store.rules) {
        if (definition.id == ruleId)
            QCOMPARE(store.isEnabled(definition), enabled);
    }
}

void TestXaptRuleRows::overrideReplaced()
{
    const auto engine = loadedEngine(TwoRules);
    QVERIFY(engine);
    RuleEngineSignals order(engine.get());
    QVERIFY(engine->setRuleRuntimeEnabled("rule-7", false));
    QVERIFY(engine->setRuleRuntimeEnabled(" rule-7", true));
    QVERIFY(engine->setRuleRuntimeEnabled("rule-7", true));
    // Every accepted call tells, even one that changes nothing.
    QCOMPARE(order.names(), QStringList({"rulesChanged", "rulesChanged", "rulesChanged"}));
    QCOMPARE(engine->snapshot().runtimeOverrides, (QHash<QString, bool>{{"rule-7", true}}));
    QCOMPARE(rowOf(*engine, "rule-7").value("enabled").toBool(), true);
}

void TestXaptRuleRows::clearingOverrides()
{
    const auto engine = loadedEngine(TwoRules);
    QVERIFY(engine);
    QVERIFY(engine->setRuleRuntimeEnabled("rule-7", false));
    QVERIFY(engine->setRuleRuntimeEnabled("rule-off", true));
    RuleEngineSignals order(engine.get());

    engine->clearRuleRuntimeOverrides();

    // No rule has matched yet, so the last matched rule is not one to refresh.
    QCOMPARE(order.names(), QStringList{"rulesChanged"});
    QVERIFY(engine->snapshot().runtimeOverrides.isEmpty());
    QCOMPARE(rowOf(*engine, "rule-7").value("enabled").toBool(), true);
    QCOMPARE(rowOf(*engine, "rule-off").value("enabled").toBool(), false);
    for (const QVariant &row : engine->ruleRows())
        QCOMPARE(row.toMap().value("overridden").toBool(), false);
    QCOMPARE(engine->lastMatchedRule(), QVariantMap());
}

void TestXaptRuleRows::clearingWithoutOverrides()
{
    const auto engine = loadedEngine(TwoRules);
    QVERIFY(engine);
    QVERIFY(!engine->setRuleRuntimeEnabled("RULE-7", false));
    RuleEngineSignals order(engine.get());
    engine->clearRuleRuntimeOverrides();
    QCOMPARE(order.names(), QStringList());
    // Nor after a clear that emptied them.
    QVERIFY(engine->setRuleRuntimeEnabled("rule-7", false));
    engine->clearRuleRuntimeOverrides();
    order.clear();
    engine->clearRuleRuntimeOverrides();
    QCOMPARE(order.names(), QStringList());
}

void TestXaptRuleRows::overridesAcrossLoads_data()
{
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("overridden");

    QTest::newRow("same file again") << QByteArray() << true << false;
    QTest::newRow("file removed") << QByteArray("missing") << true << false;
    QTest::newRow("file refused") << QByteArray("{\"rules\":5}") << false << true;
}

void TestXaptRuleRows::overridesAcrossLoads()
{
    QFETCH(QByteArray, next);
    QFETCH(bool, loaded);
    QFETCH(bool, overridden);
    const auto engine = loadedEngine(TwoRules);
    QVERIFY(engine);
    QVERIFY(engine->setRuleRuntimeEnabled("rule-off", true));
    if (next == "missing")
        QVERIFY(QFile::remove(m_folder->path()));
    else if (!next.isEmpty())
        QVERIFY(m_folder->write(next));
    QTest::ignoreMessage(loaded ? QtInfoMsg : QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^XAPT rules file")));

    QCOMPARE(engine->load(), loaded);

    QCOMPARE(engine->snapshot().runtimeOverrides.contains("rule-off"), overridden);
    if (next.isEmpty() || overridden) {
        QCOMPARE(rowOf(*engine, "rule-off").value("overridden").toBool(), overridden);
        QCOMPARE(rowOf(*engine, "rule-off").value("enabled").toBool(), overridden);
    } else {
        QCOMPARE(engine->ruleRows(), QVariantList());
    }
}

QTEST_GUILESS_MAIN(TestXaptRuleRows)
#include "tst_xaptrulerows.moc"

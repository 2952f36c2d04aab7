#include "rules/xaptcompiledconditions.h"
#include "rules/xaptrequestbodyinspection.h"
#include "rules/xaptruleactiontype.h"
#include "rules/xaptruledirection.h"
#include "rules/xaptruleengine.h"
#include "rules/xaptrulescope.h"
#include "rules/xaptrulesnapshot.h"
#include "database/requestresponse.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <future>
#include <memory>

namespace {

// Opens the store's commit and snapshot, as a load and an evaluation use them.
class StoreEngine : public XAPTRuleEngine
{
public:
    using XAPTRuleEngine::insertRequestBodyInspection;
    using XAPTRuleEngine::replaceRules;
    using XAPTRuleEngine::snapshot;
    using XAPTRuleEngine::XAPTRuleEngine;
};

using CompiledTable = QHash<int, QSharedPointer<XAPTCompiledConditions>>;

XAPTRuleDefinition rule(const QString &id, int sourceIndex)
{
    XAPTRuleDefinition definition;
    definition.id = id;
    definition.sourceIndex = sourceIndex;
    return definition;
}

QSharedPointer<XAPTCompiledConditions> compiled(const QByteArray &json)
{
    auto conditions = QSharedPointer<XAPTCompiledConditions>::create();
    conditions->conditionsJson = json;
    conditions->logic = nlohmann::json::parse(json.toStdString());
    return conditions;
}

QStringList idsOf(const QList<XAPTRuleDefinition> &rules)
{
    QStringList ids;
    for (const XAPTRuleDefinition &definition : rules)
        ids.append(definition.id);
    return ids;
}

template <typename Enum>
QList<int> numbersOf(std::initializer_list<Enum> values)
{
    QList<int> numbers;
    for (Enum value : values)
        numbers.append(static_cast<int>(value));
    return numbers;
}

QList<int> zeroTo(int last)
{
    QList<int> numbers(last + 1);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

RequestResponse *newExchange()
{
    return new RequestResponse(7, QString(), 0, 0, QStringLiteral("POST"),
                               QUrl(QStringLiteral("https://example.org/upload")), QUrl(), QUrl(),
                               1, 2);
}

} // namespace

class TestXAPTRuleEngine : public QObject
{
    Q_OBJECT

private slots:
    void configuredPathIsNormalised_data();
    void configuredPathIsNormalised();
    void rulesAreHeldInRuleOrder_data();
    void rulesAreHeldInRuleOrder();
    void snapshotKeepsItsRulesAcrossASwap();
    void snapshotsTakenDuringSwapsAreWhole();
    void effectiveStateFollowsAnOverride_data();
    void effectiveStateFollowsAnOverride();
    void destructionDropsPendingInspectionsUntouched_data();
    void destructionDropsPendingInspectionsUntouched();
    void enumerationsKeepTheirNumbers();
};

void TestXAPTRuleEngine::configuredPathIsNormalised_data()
{
    QTest::addColumn<bool>("defaultConstructed");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default constructor") << true << QString() << QString();
    QTest::newRow("empty") << false << QString() << QString();
    QTest::newRow("blanks only") << false << QStringLiteral(" \t\n ") << QString();
    QTest::newRow("surrounding blanks")
        << false << QStringLiteral("  /data/rules.json \t") << QStringLiteral("/data/rules.json");
    QTest::newRow("inner blanks kept") << false << QStringLiteral(" /my rules/rules.json ")
                                       << QStringLiteral("/my rules/rules.json");
    // On Linux a backslash is a character of the file name, not a separator.
    QTest::newRow("backslashes kept") << false << QStringLiteral("\tC:\\rules\\rules.json  ")
                                      << QStringLiteral("C:\\rules\\rules.json");
    QTest::newRow("relative") << false << QStringLiteral("rules/../rules.json")
                              << QStringLiteral("rules/../rules.json");
}

void TestXAPTRuleEngine::configuredPathIsNormalised()
{
    QFETCH(bool, defaultConstructed);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    QObject owner;
    const auto engine = defaultConstructed ? std::make_unique<XAPTRuleEngine>(&owner)
                                           : std::make_unique<XAPTRuleEngine>(path, &owner);
    QCOMPARE(engine->configuredPath(), expected);
    QCOMPARE(engine->parent(), &owner);
}

void TestXAPTRuleEngine::rulesAreHeldInRuleOrder_data()
{
    // A priority left invalid is a rule without one.
    QTest::addColumn<QVariantList>("priorities");
    QTest::addColumn<QList<int>>("expectedSourceIndices");

    QTest::newRow("smaller first, ties in file order")
        << QVariantList{10, 5, 10, -1} << QList<int>{3, 1, 0, 2};
    QTest::newRow("missing priority sorts as 100")
        << QVariantList{100, QVariant(), 50, 150, 100} << QList<int>{2, 0, 1, 4, 3};
    // A comparison by subtraction would overflow on these.
    QTest::newRow("extremes compared as signed")
        << QVariantList{0, std::numeric_limits<int>::max(), -1, std::numeric_limits<int>::min()}
        << QList<int>{3, 2, 0, 1};
    QTest::newRow("equal priorities") << QVariantList{7, 7, 7, 7} << QList<int>{0, 1, 2, 3};
}

void TestXAPTRuleEngine::rulesAreHeldInRuleOrder()
{
    QFETCH(QVariantList, priorities);
    QFETCH(QList<int>, expectedSourceIndices);

    QList<XAPTRuleDefinition> rules;
    for (int index = 0; index < priorities.size(); ++index) {
        XAPTRuleDefinition definition = rule(QStringLiteral("r%1").arg(index), index);
        if (priorities[index].isValid())
            definition.priority = priorities[index].toInt();
        rules.append(definition);
    }
    // Handed over in reverse: the order must come from the keys, not from the list.
    std::reverse(rules.begin(), rules.end());
    StoreEngine engine;
    engine.replaceRules(rules, {});

    QList<int> held;
    for (const XAPTRuleDefinition &definition : engine.snapshot().rules)
        held.append(definition.sourceIndex);
    QCOMPARE(held, expectedSourceIndices);
}

void TestXAPTRuleEngine::snapshotKeepsItsRulesAcrossASwap()
{
    StoreEngine engine;
    const auto conditions = compiled(R"({"==":[{"var":"request_method"},"POST"]})");
    engine.replaceRules({rule("a", 0), rule("b", 1)}, {{0, conditions}});
    const XAPTRuleSnapshot before = engine.snapshot();

    engine.replaceRules({rule("c", 0)}, {});

    QCOMPARE(idsOf(before.rules), QStringList({"a", "b"}));
    QCOMPARE(before.compiledConditions.keys(), QList<int>{0});
    QCOMPARE(before.compiledConditions.value(0), conditions);
    QCOMPARE(before.compiledConditions.value(0)->logic["=="][1], nlohmann::json("POST"));
    const XAPTRuleSnapshot after = engine.snapshot();
    QCOMPARE(idsOf(after.rules), QStringList({"c"}));
    QVERIFY(after.compiledConditions.isEmpty());
}

// Rules and their compiled conditions are replaced in one step: a reader on
// another thread sees either store whole, never the rules of one with the
// conditions of the other.
void TestXAPTRuleEngine::snapshotsTakenDuringSwapsAreWhole()
{
    constexpr int rounds = 2000;
    StoreEngine engine;
    const QList<XAPTRuleDefinition> xRules{rule("x0", 0), rule("x1", 1)};
    const CompiledTable xConditions{{0, compiled(R"({"var":"x"})")}};
    const QList<XAPTRuleDefinition> yRules{rule("y0", 0)};
    const CompiledTable yConditions{{0, compiled(R"({"var":"y"})")}};
    engine.replaceRules(xRules, xConditions);

    std::promise<void> start;
    const std::shared_future<void> go = start.get_future().share();
    QSemaphore ready;
    int torn = 0;
    std::unique_ptr<QThread> reader(QThread::create([&] {
        ready.release();
        go.wait();
        for (int i = 0; i < rounds; ++i) {
            const XAPTRuleSnapshot snapshot = engine.snapshot();
            const QString store = snapshot.rules.value(0).id.left(1);
            const QByteArray json = snapshot.compiledConditions.value(0)->conditionsJson;
            const bool whole =
                (store == "x" && snapshot.rules.size() == 2 && json.contains("x"))
                || (store == "y" && snapshot.rules.size() == 1 && json.contains("y"));
            torn += whole ? 0 : 1;
        }
    }));
    reader->start();
    ready.acquire();
    start.set_value();
    for (int i = 0; i < rounds; ++i) {
        if (i % 2)
            engine.replaceRules(xRules, xConditions);
        else
            engine.replaceRules(yRules, yConditions);
    }
    QVERIFY(reader->wait());
    QCOMPARE(torn, 0);
}

void TestXAPTRuleEngine::effectiveStateFollowsAnOverride_data()
{
    QTest::addColumn<bool>("enabledInFile");
    QTest::addColumn<QString>("overriddenId");
    QTest::addColumn<bool>("override");
    QTest::addColumn<bool>("expected");

    QTest::newRow("enabled, no override") << true << QString() << false << true;
    QTest::newRow("disabled, no override") << false << QString() << true << false;
    QTest::newRow("enabled, switched off") << true << QStringLiteral("rule") << false << false;
    QTest::newRow("disabled, switched on") << false << QStringLiteral("rule") << true << true;
    QTest::newRow("override of another rule") << false << QStringLiteral("other") << true << false;
    QTest::newRow("ids differ in case") << false << QStringLiteral("Rule") << true << false;
}

void TestXAPTRuleEngine::effectiveStateFollowsAnOverride()
{
    QFETCH(bool, enabledInFile);
    QFETCH(QString, overriddenId);
    QFETCH(bool, override);
    QFETCH(bool, expected);

    XAPTRuleDefinition definition = rule(QStringLiteral("rule"), 0);
    definition.enabled = enabledInFile;
    XAPTRuleSnapshot snapshot;
    snapshot.rules = {definition};
    if (!overriddenId.isEmpty())
        snapshot.runtimeOverrides.insert(overriddenId, override);
    QCOMPARE(snapshot.isEnabled(definition), expected);
}

void TestXAPTRuleEngine::destructionDropsPendingInspectionsUntouched_data()
{
    QTest::addColumn<bool>("requestGoneFirst");

    QTest::newRow("request alive") << false;
    // The table holds a pointer it does not own; destruction must not follow it.
    QTest::newRow("request deleted before the engine") << true;
}

void TestXAPTRuleEngine::destructionDropsPendingInspectionsUntouched()
{
    QFETCH(bool, requestGoneFirst);

    std::unique_ptr<RequestResponse> request(newExchange());
    RequestResponse *const requestAddress = request.get();
    request->setRequestBody("original");
    request->setRequestBodySize(8);
    QSignalSpy bodySpy(request.get(), &RequestResponse::requestBodyChanged);
    QSignalSpy sizeSpy(request.get(), &RequestResponse::requestBodySizeChanged);
    auto engine = std::make_unique<StoreEngine>();

    auto pending = QSharedPointer<XAPTRequestBodyInspection>::create();
    pending->request = request.get();
    pending->body = "part";
    QVERIFY(engine->insertRequestBodyInspection(7, pending));
    const QWeakPointer<XAPTRequestBodyInspection> pendingInTable = pending;
    pending.reset();
    // A caller that looked an inspection up keeps it beyond the engine.
    auto lookedUp = QSharedPointer<XAPTRequestBodyInspection>::create();
    lookedUp->request = request.get();
    lookedUp->body = "looked up";
    QVERIFY(engine->insertRequestBodyInspection(8, lookedUp));
    auto duplicate = QSharedPointer<XAPTRequestBodyInspection>::create();
    QVERIFY(!engine->insertRequestBodyInspection(7, duplicate));
    const QWeakPointer<XAPTRequestBodyInspection> refused = duplicate;
    duplicate.reset();
    QVERIFY(refused.isNull());
    QVERIFY(!pendingInTable.isNull());

    if (requestGoneFirst)
        request.reset();
    engine.reset();

    QVERIFY(pendingInTable.isNull());
    QCOMPARE(lookedUp->body, QByteArray("looked up"));
    QCOMPARE(lookedUp->request.data(), requestGoneFirst ? nullptr : requestAddress);
    if (request) {
        QCOMPARE(request->requestBody(), QByteArray("original"));
        QCOMPARE(request->requestBodySize(), 8);
        QCOMPARE(bodySpy.count(), 0);
        QCOMPARE(sizeSpy.count(), 0);
    }
}

void TestXAPTRuleEngine::enumerationsKeepTheirNumbers()
{
    using S = XAPTRuleScope;
    const QList<int> scopes = numbersOf<S>({S::Unknown,
                                            S::PageContext,
                                            S::PageLoad,
                                            S::Navigation,
                                            S::Click,
                                            S::FormSubmit,
                                            S::Request,
                                            S::Response,
                                            S::RequestHeader,
                                            S::ResponseHeader,
                                            S::RequestBody,
                                            S::ResponseBody,
                                            S::DOMMutation,
                                            S::JSExecution,
                                            S::ScriptDownload,
                                            S::LLMChat,
                                            S::CookieAccess,
                                            S::StorageAccess,
                                            S::FileUpload,
                                            S::FileDownload,
                                            S::PermissionRequest,
                                            S::PermissionResponse,
                                            S::WebSocket,
                                            S::XHR,
                                            S::Fetch,
                                            S::Console,
                                            S::Error});
    QCOMPARE(scopes, zeroTo(26));
    using D = XAPTRuleDirection;
    QCOMPARE(numbersOf<D>({D::Unknown, D::Inbound, D::Outbound, D::Both}), zeroTo(3));
    using A = XAPTRuleActionType;
    const QList<int> actionTypes =
        numbersOf<A>({A::Unknown, A::Block, A::Log, A::TakeScreenshot, A::Alert, A::CreateEvent,
                      A::RedirectToUrl, A::TranslateBeforeUpload, A::TranslateOnReceive});
    QCOMPARE(actionTypes, zeroTo(8));
    QCOMPARE(sizeof(XAPTRuleScope), sizeof(int));
    QCOMPARE(sizeof(XAPTRuleDirection), sizeof(int));
    QCOMPARE(sizeof(XAPTRuleActionType), sizeof(int));
}

QTEST_GUILESS_MAIN(TestXAPTRuleEngine)
#include "tst_xaptruleengine.moc"

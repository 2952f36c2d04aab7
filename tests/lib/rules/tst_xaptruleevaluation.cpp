/*
 * Checks how a rule engine picks the rules that match an event, what it reports about them and
 * what it logs. Most tests take a data row, load its rules through engineWith into a fresh folder,
 * evaluate one event and compare the ids or the number of matches. The debug switches hold for the
 * life of a process, so two tests start this same program again with a changed environment and run
 * one named test function in it. An environment marker tells parent and child apart: the functions
 * meant for the other side skip themselves. The user data folder and the domain name are
 * process-wide settings, replaced before the first test and put back after the last.
 */
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "logcapture.h"
#include "loadedruleengine.h"
#include "rules/xaptevaluatorlock.h"
#include "rules/xaptruledebuglog.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using Scope = XAPTRuleScope;
using Direction = XAPTRuleDirection;

// Set in the child runs of the debug switches, with the scopes expected to write.
const char ChildMarker[] = "XAPT_TEST_DEBUG_CHILD";
// A comma-separated list of scope names; an empty value means that none of the scopes tried may
// write.
const char ExpectedScopes[] = "XAPT_TEST_DEBUG_EXPECTED";
// The order is that of the values column in debugSwitchesInChild_data, because
// debugSwitchesInChild walks both with one index.
const char *const SwitchVariables[] = {"XAPT_RULE_DEBUG", "XAPT_RULE_DEBUG_SCOPE",
                                       "XAPT_RULE_DEV_LOG"};

// Text that does not parse, or that holds an array, gives an empty object without any error, so a
// typing slip in a row would quietly test an empty object.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The counterpart of json() for arrays: text that does not parse, or that holds an object, gives
// an empty array.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// A rule that every Request event meets, unless extra says otherwise.
QJsonObject requestRule(const QString &id, const QJsonObject &extra = {})
{
    return ruleObject(id, "Request", "Outbound", extra);
}

// The event used by most tests. QJsonObject keeps its keys sorted, so the compact text has
// request_method before request_url, and the expected debug lines rely on that order.
const QJsonObject Post{{"request_method", "POST"}, {"request_url", "https://shop.test/order"}};

// Looks at the presence of the marker, not at its value.
bool isChild()
{
    return qEnvironmentVariableIsSet(ChildMarker);
}

} // namespace

// QtTest runs the private slots as tests in the order of their declaration, and runs a test once
// for each row of the slot with the same name plus _data. A new test therefore has to be declared
// among the slots to run.
class TestXaptRuleEvaluation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void ruleOrder_data();
    void ruleOrder();
    void directions_data();
    void directions();
    void targets_data();
    void targets();
    void fieldLists_data();
    void fieldLists();
    void truth_data();
    void truth();
    void failingConditionsSkipOnlyTheirRule_data();
    void failingConditionsSkipOnlyTheirRule();
    void missingCompiledConditions();
    void evaluatorFreeAfterAFailure();
    void overrides_data();
    void overrides();
    void rewriter_data();
    void rewriter();
    void matchCarriesRuleAndContext();
    void oneMatchTimePerCall();
    void noBatchWithoutMatches();
    void wholeRuleSetsWhileReloading();
    void debugSwitchesOfProcess();
    void debugSwitchesInChild_data();
    void debugSwitchesInChild();
    void debugLines_data();
    void debugLines();
    void debugLinesInChild();

private:
    std::unique_ptr<OpenRuleEngine> engineWith(const QJsonArray &rules);
    QString debugLogText() const;

    // Replaced by init() before each test function and each data row, so that no rules file
    // carries over from one row to the next.
    std::unique_ptr<RulesFileFolder> m_folder;
    // One folder for the whole run, unlike m_folder, so the debug log file in it is shared by the
    // rows of a test.
    std::unique_ptr<QTemporaryDir> m_userData;
    // The process-wide values found by initTestCase, kept for cleanupTestCase to restore.
    QString m_previousUserData;
    QString m_previousPerUser;
};

void TestXaptRuleEvaluation::initTestCase()
{
    // Debug lines also go to a file in the user data folder: a temporary one.
    m_userData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_userData->isValid());
    // Both old values have to be saved before the assignments below overwrite them.
    m_previousUserData = FileSystemUtil::UserDataDir;
    m_previousPerUser = SystemVars::GetInstance()->domainName;
    FileSystemUtil::UserDataDir = m_userData->path();
    // debugLogText expects a folder of this name under the user data folder, so the two must
    // change together.
    SystemVars::GetInstance()->domainName = QStringLiteral("evaluation");
}

void TestXaptRuleEvaluation::cleanupTestCase()
{
    FileSystemUtil::UserDataDir = m_previousUserData;
    SystemVars::GetInstance()->domainName = m_previousPerUser;
}

// QtTest calls this before each test function and before each data row.
void TestXaptRuleEvaluation::init()
{
    m_folder = std::make_unique<RulesFileFolder>();
    QVERIFY(m_folder->isValid());
}

// Loads the rules by way of the current m_folder. The callers test the pointer with QVERIFY, which
// leaves the test function on a null one before it is used.
std::unique_ptr<OpenRuleEngine> TestXaptRuleEvaluation::engineWith(const QJsonArray &rules)
{
    return loadedRuleEngine(*m_folder, rules);
}

QString TestXaptRuleEvaluation::debugLogText() const
{
    QFile file(m_userData->path() + "/evaluation/log/" + XAPTRuleDebugLog::FileName);
    // A log file that is not there reads as empty text, so the search in debugLines fails with the
    // wanted line as its message.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The ids column is in the order expected of the matches, not in the order of the rules.
void TestXaptRuleEvaluation::ruleOrder_data()
{
    QTest::addColumn<QJsonArray>("rules");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("lower priority first")
        << QJsonArray{requestRule("p5", {{"priority", 5}}), requestRule("p1", {{"priority", 1}})}
        << QStringList({"p1", "p5"});
    QTest::newRow("equal priorities in file order")
        << QJsonArray{requestRule("b", {{"priority", 3}}), requestRule("a", {{"priority", 3}})}
        << QStringList({"b", "a"});
    // The rule named default gives no priority and counts as 100. It ties with p100 and comes
    // before it because it stands first in the file: -4, 100, 100, 200.
    QTest::newRow("default 100 between, negative first")
        << QJsonArray{requestRule("p200", {{"priority", 200}}), requestRule("default"),
                      requestRule("minus", {{"priority", -4}}),
                      requestRule("p100", {{"priority", 100}})}
        << QStringList({"minus", "default", "p100", "p200"});
    // The event is a Request, so the Response and RequestHeader rules are passed over although the
    // latter shares its direction.
    QTest::newRow("other scopes pass over")
        << QJsonArray{ruleObject("resp", "Response", "Inbound"), requestRule("req"),
                      ruleObject("head", "RequestHeader", "Outbound")}
        << QStringList{"req"};
    QTest::newRow("all of a priority match, not the first only")
        << QJsonArray{requestRule("x", {{"priority", 1}}), requestRule("y", {{"priority", 1}}),
                      requestRule("z", {{"priority", 1}})}
        << QStringList({"x", "y", "z"});
}

// The lists are compared element by element, so a wrong order fails just like a missing or an
// extra rule.
void TestXaptRuleEvaluation::ruleOrder()
{
    QFETCH(QJsonArray, rules);
    QFETCH(QStringList, ids);
    const auto engine = engineWith(rules);
    QVERIFY(engine);
    QCOMPARE(matchedIds(engine->evaluate(Scope::Request, Direction::Outbound, Post)), ids);
}

// An Outbound rule takes an Outbound event and none of the other three directions. A rule with the
// direction Both takes an event of unknown direction as well as the two definite ones.
void TestXaptRuleEvaluation::directions_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("ruleDirection");
    QTest::addColumn<XAPTRuleDirection>("eventDirection");
    QTest::addColumn<bool>("matched");

    QTest::newRow("request outbound") << "Request"
                                      << "Outbound" << Direction::Outbound << true;
    QTest::newRow("request, event inbound") << "Request"
                                            << "Outbound" << Direction::Inbound << false;
    QTest::newRow("request, event unknown") << "Request"
                                            << "Outbound" << Direction::Unknown << false;
    // Both widens a rule but not an event: an event marked Both does not meet an Outbound rule.
    QTest::newRow("request, event both") << "Request"
                                         << "Outbound" << Direction::Both << false;
    QTest::newRow("response inbound") << "Response"
                                      << "Inbound" << Direction::Inbound << true;
    QTest::newRow("click, event unknown") << "Click"
                                          << "Both" << Direction::Unknown << true;
    QTest::newRow("click, event inbound") << "Click"
                                          << "Both" << Direction::Inbound << true;
    QTest::newRow("click, event outbound") << "Click"
                                           << "Both" << Direction::Outbound << true;
    QTest::newRow("page load, event unknown") << "PageLoad"
                                              << "Both" << Direction::Unknown << true;
}

void TestXaptRuleEvaluation::directions()
{
    QFETCH(QString, scope);
    QFETCH(QString, ruleDirection);
    QFETCH(XAPTRuleDirection, eventDirection);
    QFETCH(bool, matched);
    const auto engine = engineWith({ruleObject("r", scope, ruleDirection)});
    QVERIFY(engine);
    // The scope text that went into the rule is turned into the enum value here, so the event and
    // the rule have the same scope in each row.
    const auto matches =
        engine->evaluate(XAPTRuleEngine::scopeFromString(scope), eventDirection, Post);
    QCOMPARE(matchedIds(matches), matched ? QStringList{"r"} : QStringList());
}

void TestXaptRuleEvaluation::targets_data()
{
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QJsonObject>("context");
    QTest::addColumn<bool>("matched");

    // The host is cdn.shop.test and the path of the URL is /img/a.png; the rows below aim at one
    // or the other.
    const QJsonObject shop = json(R"({"remote_hostname":"cdn.shop.test",
                                      "request_url":"https://cdn.shop.test/img/a.png"})");
    QTest::newRow("catch-all") << QJsonObject() << shop << true;
    QTest::newRow("domain shorthand") << json(R"({"domain":"*.shop.test"})") << shop << true;
    QTest::newRow("other domain") << json(R"({"domain":"other.test"})") << shop << false;
    QTest::newRow("url path pattern") << json(R"({"url":"/img/*"})") << shop << true;
    QTest::newRow("other url") << json(R"({"url":"/api/*"})") << shop << false;
    // An empty context leaves no host to compare, so a rule bound to a domain does not match, and
    // no error is expected.
    QTest::newRow("missing target fields read as empty")
        << json(R"({"domain":"shop.test"})") << QJsonObject() << false;
    // The event has no remote_hostname here; page_domain takes its place as the host.
    QTest::newRow("page context supplies the host")
        << json(R"({"domain":"shop.test"})") << json(R"({"page_domain":"shop.test"})") << true;
}

void TestXaptRuleEvaluation::targets()
{
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, context);
    QFETCH(bool, matched);
    // The target fields are put into the rule itself, so an empty object leaves a rule without a
    // target, which is the catch-all row.
    const auto engine = engineWith({requestRule("r", target)});
    QVERIFY(engine);
    // There is one rule, so the number of matches is 0 or 1 and can be compared with the flag
    // turned into an int.
    QCOMPARE(engine->evaluate(Scope::Request, Direction::Outbound, context).size(), int(matched));
}

// The lists are about which fields the conditions read, not about their values. A required list is
// met when at least one of its fields is read; an excluded list drops the rule when at least one
// is read.
void TestXaptRuleEvaluation::fieldLists_data()
{
    QTest::addColumn<QJsonObject>("conditions");
    QTest::addColumn<QStringList>("required");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<bool>("matched");

    const QJsonObject method = fieldEquals("request_method", "POST");
    // Names its fields in both forms of var, the plain string and the array. With the context of
    // this test, has_body is false and request_method is POST, so the or holds and the lists alone
    // decide the row.
    const QJsonObject hasBody = json(R"({"or":[{"var":"has_body"},{"var":["request_method"]}]})");
    // Neither condition reads request_body, so the rows with one field read show that a list need
    // not be read in full.
    const QStringList bodyFields{"request_body", "has_body"};
    QTest::newRow("no lists") << method << QStringList() << QStringList() << true;
    QTest::newRow("required, not read") << method << bodyFields << QStringList() << false;
    QTest::newRow("excluded, not read") << method << QStringList() << bodyFields << true;
    QTest::newRow("required, one read") << hasBody << bodyFields << QStringList() << true;
    QTest::newRow("excluded, one read") << hasBody << QStringList() << bodyFields << false;
    // Names are compared whole: request does not stand for request_method.
    QTest::newRow("required only a prefix of a read field")
        << method << QStringList{"request"} << QStringList() << false;
    // Empty conditions read no field, so a required list cannot be met, while an excluded list, as
    // in the next row, has nothing to object to.
    QTest::newRow("empty conditions with a required list")
        << QJsonObject() << bodyFields << QStringList() << false;
    QTest::newRow("empty conditions with an excluded list")
        << QJsonObject() << QStringList() << bodyFields << true;
}

void TestXaptRuleEvaluation::fieldLists()
{
    QFETCH(QJsonObject, conditions);
    QFETCH(QStringList, required);
    QFETCH(QStringList, excluded);
    QFETCH(bool, matched);
    const auto engine = engineWith({requestRule("r", {{"conditions", conditions}})});
    QVERIFY(engine);
    // has_body is present though false, because reading an absent field without a default makes
    // the conditions fail, and the rule would be dropped for that reason instead.
    const QJsonObject context{{"request_method", "POST"}, {"has_body", false}};
    // The last argument is an empty rewriter, so the conditions are evaluated as they were loaded.
    const auto matches = engine->evaluateScoped(Scope::Request, Direction::Outbound, context,
                                                required, excluded, {});
    QCOMPARE(matches.size(), int(matched));
}

// Conditions may yield any JSON value, not just a boolean; the rows fix which values count as
// true.
void TestXaptRuleEvaluation::truth_data()
{
    QTest::addColumn<QJsonObject>("conditions");
    QTest::addColumn<bool>("matched");

    // The context has no field v, so var falls back to its second element and the conditions yield
    // that value. For example value(-3) builds {"var":["v",-3]}, which yields -3 and counts as
    // true.
    const auto value = [](const QJsonValue &v) {
        return QJsonObject{{"var", QJsonArray{"v", v}}};
    };
    QTest::newRow("null") << value(QJsonValue::Null) << false;
    QTest::newRow("true") << value(true) << true;
    QTest::newRow("false") << value(false) << false;
    QTest::newRow("0") << value(0) << false;
    QTest::newRow("0.0") << json(R"({"var":["v",0.0]})") << false;
    QTest::newRow("negative integer") << value(-3) << true;
    QTest::newRow("fraction") << value(0.25) << true;
    // This is 2 to the power of 64 minus 1, too large for a signed 64-bit integer; it must not
    // turn into zero or an error on the way.
    QTest::newRow("large unsigned") << json(R"({"var":["v",18446744073709551615]})") << true;
    // 1e308 times 10 overflows a double to infinity, and infinity minus infinity is NaN. It counts
    // as true, since it is not equal to zero.
    QTest::newRow("NaN") << json(R"({"-":[{"*":[1e308,10]},{"*":[1e308,10]}]})") << true;
    QTest::newRow("empty string") << value("") << false;
    // Strings are judged by their length alone, so "0" and "false" count as true.
    QTest::newRow("string 0") << value("0") << true;
    QTest::newRow("string false") << value("false") << true;
    QTest::newRow("empty array") << json(R"({"var":["v",[]]})") << false;
    // Merging yields [0]. The array has an element and counts as true, although 0 by itself would
    // not.
    QTest::newRow("array of a zero") << json(R"({"merge":[[0]]})") << true;
    // In JSON logic an object written in the conditions stands for an operation, so the two
    // objects to be judged come from the context instead.
    QTest::newRow("empty object") << json(R"({"var":"o"})") << false;
    QTest::newRow("object with a member") << json(R"({"var":"p"})") << true;
}

void TestXaptRuleEvaluation::truth()
{
    QFETCH(QJsonObject, conditions);
    QFETCH(bool, matched);
    const auto engine = engineWith({requestRule("r", {{"conditions", conditions}})});
    QVERIFY(engine);
    // o is empty and p has one member. The member is 0, which shows that the number of members
    // counts and not their values.
    const QJsonObject context{{"o", QJsonObject()}, {"p", QJsonObject{{"a", 0}}}};
    QCOMPARE(engine->evaluate(Scope::Request, Direction::Outbound, context).size(), int(matched));
}

// A rule whose conditions raise an error is left out with a warning, and the rule after it is
// still evaluated. An empty warning column means that nothing may be logged.
void TestXaptRuleEvaluation::failingConditionsSkipOnlyTheirRule_data()
{
    QTest::addColumn<QJsonObject>("conditions");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("ids");

    // The text is compared as a whole, including the error text of the JSON logic library, so a
    // change of wording there shows up as a failure here.
    QTest::newRow("missing field")
        << fieldEquals("absent_field", 1)
        << "XAPT rule conditions failed to evaluate: rule=failing name=Fails scope=Request "
           "error=[json_logic::JsonLogic::operation_data_var] Data object does not contain "
           "specified member absent_field"
        << QStringList{"next"};
    // The default of 1 stands in for the absent field, 1 == 1 holds, and both rules match without
    // a warning.
    QTest::newRow("missing field with a default that holds")
        << json(R"({"==":[{"var":["absent_field",1]},1]})") << QString()
        << QStringList({"failing", "next"});
    // With the default 2 the comparison is simply false. That is an ordinary result and no error,
    // so nothing is logged.
    QTest::newRow("missing field with a default that fails")
        << json(R"({"==":[{"var":["absent_field",2]},1]})") << QString() << QStringList{"next"};
    // request_method is the string POST, so the path step 0 has no array to look into.
    QTest::newRow("index into a non-array")
        << json(R"({"var":"request_method.0"})")
        << "XAPT rule conditions failed to evaluate: rule=failing name=Fails scope=Request "
           "error=[json_logic::JsonLogic::operation_data_var] Data object is not an array, but "
           "index was provided"
        << QStringList{"next"};
}

void TestXaptRuleEvaluation::failingConditionsSkipOnlyTheirRule()
{
    QFETCH(QJsonObject, conditions);
    QFETCH(QString, warning);
    QFETCH(QStringList, ids);
    const auto engine =
        engineWith({requestRule("failing", {{"name", "Fails"}, {"conditions", conditions}}),
                    requestRule("next", {{"conditions", fieldEquals("request_method", "POST")}})});
    QVERIFY(engine);
    LogCapture log;
    // QtTest fails the test if an announced message never arrives, so the announcement is made
    // only for the rows that expect one.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(matchedIds(engine->evaluate(Scope::Request, Direction::Outbound, Post)), ids);
    // The announcement above covers a single message. This count also catches a warning logged
    // twice and one in a row that should stay quiet.
    QCOMPARE(log.messagesContaining("XAPT rule conditions failed").size(),
             int(!warning.isEmpty()));
}

// The definitions are built by hand and given straight to the engine instead of being loaded from
// a file, so the first has conditions without their compiled form. Such a rule must be left out
// with a warning rather than match as if it had no conditions.
void TestXaptRuleEvaluation::missingCompiledConditions()
{
    XAPTRuleDefinition uncompiled;
    uncompiled.id = QStringLiteral("uncompiled");
    uncompiled.scope = Scope::Request;
    uncompiled.direction = Direction::Outbound;
    uncompiled.conditions = fieldEquals("request_method", "POST");
    XAPTRuleDefinition open = uncompiled;
    open.id = QStringLiteral("open");
    open.sourceIndex = 1;
    // Without conditions there is nothing to compile, so this rule matches and shows that the
    // evaluation went on after the first.
    open.conditions = {};
    OpenRuleEngine engine;
    engine.replaceRules({uncompiled, open}, {});
    // The quotation marks around the id are part of the logged text and have to be matched too.
    QTest::ignoreMessage(QtWarningMsg, "XAPT rule has no compiled conditions: \"uncompiled\"");
    QCOMPARE(matchedIds(engine.evaluate(Scope::Request, Direction::Outbound, Post)),
             QStringList{"open"});
}

void TestXaptRuleEvaluation::evaluatorFreeAfterAFailure()
{
    // The event has no field x, so applying these conditions ends in an error.
    const auto engine =
        engineWith({requestRule("failing", {{"conditions", fieldEquals("x", 1)}})});
    QVERIFY(engine);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^XAPT rule conditions failed to evaluate: rule=failing"));
    QVERIFY(engine->evaluate(Scope::Request, Direction::Outbound, Post).isEmpty());
    // A lock left held by the failed apply would keep every other thread out.
    bool taken = false;
    // The attempt is made from another thread because that is where a lock left behind would be
    // felt. tryLock reports a held lock at once, where lock would wait for it.
    std::unique_ptr<QThread> other(QThread::create([&taken] {
        taken = evaluatorLock().tryLock();
        if (taken)
            evaluatorLock().unlock();
    }));
    other->start();
    // The thread writes taken through a reference, so the value is read only after the wait has
    // seen it finish.
    QVERIFY(other->wait(30000));
    QVERIFY(taken);
}

// An invalid QVariant stands for no override, which differs from an override that repeats the
// file's value.
void TestXaptRuleEvaluation::overrides_data()
{
    QTest::addColumn<bool>("fileEnabled");
    QTest::addColumn<QVariant>("override");
    QTest::addColumn<bool>("matched");

    QTest::newRow("on in the file") << true << QVariant() << true;
    QTest::newRow("off in the file") << false << QVariant() << false;
    QTest::newRow("off in the file, switched on") << false << QVariant(true) << true;
    QTest::newRow("on in the file, switched off") << true << QVariant(false) << false;
    // The override changes nothing about the match, but the rule must still be reported as
    // overridden.
    QTest::newRow("on in the file, switched on") << true << QVariant(true) << true;
}

void TestXaptRuleEvaluation::overrides()
{
    QFETCH(bool, fileEnabled);
    QFETCH(QVariant, override);
    QFETCH(bool, matched);
    const auto engine = engineWith({requestRule("r", {{"enabled", fileEnabled}})});
    QVERIFY(engine);
    if (override.isValid())
        QVERIFY(engine->setRuleRuntimeEnabled("r", override.toBool()));
    QCOMPARE(engine->evaluate(Scope::Request, Direction::Outbound, Post).size(), int(matched));
    // The engine is new in each row, so without a match there is no last matched rule to report.
    if (!matched) {
        QVERIFY(engine->lastMatchedRule().isEmpty());
        return;
    }
    const QVariantMap map = engine->lastMatchedRule();
    // jsonEnabled stays at the file's value whatever the override says. For the row off in the
    // file, switched on, it is false while runtimeEnabled, enabled and overridden are true.
    QCOMPARE(map.value("jsonEnabled").toBool(), fileEnabled);
    QCOMPARE(map.value("runtimeEnabled").toBool(), true);
    QCOMPARE(map.value("enabled").toBool(), true);
    QCOMPARE(map.value("overridden").toBool(), override.isValid());
}

// The rewritten column is what the rewriter returns, and ok is what it reports through its second
// argument. A returned value may be a plain one, judged for truth directly, or new conditions to
// be evaluated.
void TestXaptRuleEvaluation::rewriter_data()
{
    QTest::addColumn<QJsonValue>("rewritten");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("matched");

    QTest::newRow("bare true") << QJsonValue(true) << true << true;
    QTest::newRow("bare false") << QJsonValue(false) << true << false;
    QTest::newRow("bare string") << QJsonValue("x") << true << true;
    QTest::newRow("bare zero") << QJsonValue(0) << true << false;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << false;
    QTest::newRow("conditions over the context")
        << QJsonValue(fieldEquals("request_method", "POST")) << true << true;
    // The value true would match, but ok is false: the rewriter's report outranks its value and
    // the rule is left out.
    QTest::newRow("unsupported") << QJsonValue(true) << false << false;
}

void TestXaptRuleEvaluation::rewriter()
{
    QFETCH(QJsonValue, rewritten);
    QFETCH(bool, ok);
    QFETCH(bool, matched);
    // The file's conditions never hold: only the rewritten ones decide.
    const QJsonObject fileConditions = fieldEquals("request_method", "PUT");
    const auto engine =
        engineWith({requestRule("r", {{"name", "Body"}, {"conditions", fileConditions}}),
                    requestRule("open")});
    QVERIFY(engine);
    // Records the conditions handed to the rewriter. The check at the end expects a single entry
    // equal to the file's conditions, so a second call, a changed argument or a call for the rule
    // named open would fail.
    QList<QJsonValue> seen;
    const XAPTConditionsRewriter rewriter = [&](const QJsonValue &conditions, bool *answered) {
        seen.append(conditions);
        *answered = ok;
        return rewritten;
    };
    // Only a refusal by the rewriter is logged; a rewritten value that counts as false gives no
    // match and no warning.
    if (!ok)
        QTest::ignoreMessage(QtWarningMsg, "XAPT streamed body rule uses an unsupported body "
                                           "expression: rule=r name=Body scope=Request");
    const auto matches =
        engine->evaluateScoped(Scope::Request, Direction::Outbound, Post, {}, {}, rewriter);
    QCOMPARE(matchedIds(matches), matched ? QStringList({"r", "open"}) : QStringList{"open"});
    // A rule without conditions needs no rewriting.
    QCOMPARE(seen, QList<QJsonValue>{QJsonValue(fileConditions)});
}

// Compares what a match reports with the rule as loaded and with the event merged with the page
// context.
void TestXaptRuleEvaluation::matchCarriesRuleAndContext()
{
    const auto engine = engineWith({requestRule(
        "r", {{"name", "Orders"},
              {"priority", 9},
              {"actions", jsonArray(R"(["Block",{"type":"Alert","cooldownSeconds":30}])")}})});
    QVERIFY(engine);
    // Set before the evaluation so that the match can carry it: the context checked below holds
    // the fields of Post and page_title.
    engine->setPageContext({{"page_title", "Shop"}});
    const auto matches = engine->evaluate(Scope::Request, Direction::Outbound, Post);
    // QCOMPARE leaves the function on a mismatch, so the access to the first element is not
    // reached with an empty list.
    QCOMPARE(matches.size(), 1);
    const XAPTRuleMatch &match = matches.at(0);
    QCOMPARE(match.ruleId, QStringLiteral("r"));
    QCOMPARE(match.ruleName, QStringLiteral("Orders"));
    QCOMPARE(match.priority, 9);
    const XAPTRuleDefinition rule = engine->rulesForScope(Scope::Request).value(0);
    QCOMPARE(match.actions.size(), 2);
    QCOMPARE(match.actions.at(1).type, XAPTRuleActionType::Alert);
    // Compared with the loaded rule rather than with the 30 in the text, so the test asks that the
    // match agree with its rule, whatever the loader makes of the number.
    QCOMPARE(match.actions.at(1).cooldownSeconds, rule.actions.at(1).cooldownSeconds);
    QCOMPARE(match.context, engine->contextWithPageContext(Post));
}

// The matches of one call share one time. With 60 rules, reading the clock anew for each match
// could cross a clock tick and give differing values.
void TestXaptRuleEvaluation::oneMatchTimePerCall()
{
    QJsonArray rules;
    for (int i = 0; i < 60; ++i)
        rules.append(requestRule(QString::number(i)));
    const auto engine = engineWith(rules);
    QVERIFY(engine);
    QCOMPARE(engine->evaluate(Scope::Request, Direction::Outbound, Post).size(), 60);
    const QVariantList maps = engine->lastMatchedRuleBatch().value("rules").toList();
    QCOMPARE(maps.size(), 60);
    const QString first = maps.constFirst().toMap().value("matchedAt").toString();
    // Without this check, 60 empty strings would pass as equal times.
    QVERIFY(!first.isEmpty());
    for (const QVariant &map : maps)
        QCOMPARE(map.toMap().value("matchedAt").toString(), first);
}

// An evaluation without a match must leave the last matched rule, the stored batches and the
// change signal alone.
void TestXaptRuleEvaluation::noBatchWithoutMatches()
{
    const auto engine =
        engineWith({requestRule("r", {{"conditions", fieldEquals("request_method", "POST")}})});
    QVERIFY(engine);
    QCOMPARE(engine->evaluate(Scope::Request, Direction::Outbound, Post).size(), 1);
    const QVariantMap lastRule = engine->lastMatchedRule();
    int changes = 0;
    // Connected after the first evaluation, so the counter takes in only the two that match
    // nothing.
    connect(engine.get(), &XAPTRuleEngine::lastMatchedRuleChanged, this,
            [&changes] { ++changes; });
    QVERIFY(engine->evaluate(Scope::Request, Direction::Outbound, {{"request_method", "GET"}})
                .isEmpty());
    // The engine has no rule for this scope, the other way to get no match besides conditions that
    // do not hold.
    QVERIFY(engine->evaluate(Scope::Response, Direction::Inbound, Post).isEmpty());
    QCOMPARE(engine->lastMatchedRule(), lastRule);
    QCOMPARE(engine->matchedRuleBatchesSince(0).size(), 1);
    QCOMPARE(changes, 0);
}

// Four threads evaluate while this one swaps two rule sets. Each result must be a complete set: a1
// to a5, a2 to a5 with a1 switched off, or b1 to b5. A result such as a1,b2 would mean that an
// evaluation saw a set in the middle of being replaced.
void TestXaptRuleEvaluation::wholeRuleSetsWhileReloading()
{
    const auto set = [](const QString &prefix) {
        QJsonArray rules;
        for (int i = 1; i <= 5; ++i)
            rules.append(requestRule(prefix + QString::number(i)));
        return rules;
    };
    const QJsonArray first = set("a");
    const QJsonArray second = set("b");
    const auto ids = [](const QJsonArray &rules) {
        QStringList list;
        for (const QJsonValue &rule : rules)
            list.append(rule.toObject().value("id").toString());
        return list;
    };
    // a1 may be switched off by an override between two loads.
    const QList<QStringList> allowed{ids(first), ids(first).mid(1), ids(second)};
    const auto engine = engineWith(first);
    QVERIFY(engine);
    std::atomic<bool> stop{false};
    // Sets the allowance of the workers: about 20 evaluations in all before the first load is
    // done, (0 + 1) * 20, and about 1220 after the sixtieth. The check and the count are separate
    // steps, so several workers at once may go slightly over.
    std::atomic<int> loads{0};
    std::atomic<int> evaluations{0};
    // Guards mixed while the workers run. The final check reads it without the mutex, after the
    // workers have been waited for.
    QMutex mixedMutex;
    QStringList mixed;
    // The threads use the local variables above by reference, so they have to finish before the
    // function ends.
    std::vector<std::unique_ptr<QThread>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back(QThread::create([&] {
            while (!stop) {
                // Kept in step with the loads: every evaluation posts a batch
                // to this thread, which does not serve them until the end.
                if (evaluations >= (loads + 1) * 20) {
                    QThread::yieldCurrentThread();
                    continue;
                }
                ++evaluations;
                const QStringList matched =
                    matchedIds(engine->evaluate(Scope::Request, Direction::Outbound, Post));
                if (!allowed.contains(matched)) {
                    const QMutexLocker locker(&mixedMutex);
                    mixed.append(matched.join(','));
                }
            }
        }));
        workers.back()->start();
    }
    // The engine starts with the a rules, so even loads bring in the b rules and odd loads the a
    // rules, and the set changes on each pass.
    for (int load = 0; load < 60; ++load) {
        QVERIFY(reloadRules(*engine, *m_folder, load % 2 ? first : second));
        // a1 is in the set just loaded only after an odd load, so the override is made only then.
        if (load % 2)
            QVERIFY(engine->setRuleRuntimeEnabled("a1", false));
        // Counted after the load, and this is what lets waiting workers go on for another 20
        // evaluations.
        ++loads;
    }
    stop = true;
    for (const auto &worker : workers)
        QVERIFY(worker->wait(30000));
    // Without any evaluation the list of mixed results would be empty too, and the test would pass
    // having checked nothing.
    QVERIFY(evaluations > 0);
    // Serves the batches the workers posted while the engine still exists to receive them.
    QCoreApplication::processEvents();
    QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(" | ")));
}

// Runs in each child: which scopes write debug lines under the child's environment.
void TestXaptRuleEvaluation::debugSwitchesOfProcess()
{
    // This slot also comes up in an ordinary run of the whole program, where no expectation has
    // been passed in the environment.
    if (!isChild())
        QSKIP("runs in the children of debugSwitchesInChild");
    // Skipping empty parts makes an empty value an empty list; otherwise it would be a list with
    // one empty name.
    const QStringList expected =
        qEnvironmentVariable(ExpectedScopes).split(',', Qt::SkipEmptyParts);
    OpenRuleEngine engine;
    // Changed after the first evaluation: the switches are not read again.
    bool first = true;
    for (const Scope scope :
         {Scope::Request, Scope::RequestHeader, Scope::PageLoad, Scope::Navigation}) {
        const QString form = XAPTRuleEngine::scopeToString(scope);
        // A new capture for each scope, so that the lines of one scope are not counted for the
        // next.
        LogCapture log;
        engine.evaluate(scope, Direction::Outbound, Post);
        if (first) {
            // The switches are turned the opposite way after the first scope. With all four scopes
            // expected, XAPT_RULE_DEBUG becomes 0 and the remaining three must still write; with
            // none expected it becomes 1 and they must stay silent.
            qputenv("XAPT_RULE_DEBUG", expected.isEmpty() ? "1" : "0");
            qputenv("XAPT_RULE_DEV_LOG", expected.isEmpty() ? "1" : "0");
            qunsetenv("XAPT_RULE_DEBUG_SCOPE");
            first = false;
        }
        const QStringList lines = log.messagesContaining("[XAPT_RULE_DEBUG] ");
        // An expected scope writes exactly two lines, since the engine has no rules; the other
        // scopes write none.
        const QStringList wanted =
            expected.contains(form) ? QStringList(
                {"[XAPT_RULE_DEBUG] evaluate scope=" + form + " direction=Outbound context="
                     + QString::fromUtf8(QJsonDocument(Post).toJson(QJsonDocument::Compact)),
                 "[XAPT_RULE_DEBUG] evaluate done scope=" + form + " matches=0"})
                                    : QStringList();
        QCOMPARE(lines, wanted);
    }
}

void TestXaptRuleEvaluation::debugSwitchesInChild_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("scopes");

    // Values of XAPT_RULE_DEBUG, XAPT_RULE_DEBUG_SCOPE and XAPT_RULE_DEV_LOG;
    // "-" leaves the variable unset.
    QTest::newRow("nothing set") << QStringList({"-", "-", "-"}) << "";
    QTest::newRow("debug 1") << QStringList({"1", "-", "-"})
                             << "Request,RequestHeader,PageLoad,Navigation";
    // XAPT_RULE_DEBUG has to be exactly 1: a word or a leading space leaves debugging off.
    QTest::newRow("debug true") << QStringList({"true", "-", "-"}) << "";
    QTest::newRow("debug with a space") << QStringList({" 1", "-", "-"}) << "";
    QTest::newRow("debug 0") << QStringList({"0", "-", "-"}) << "";
    // The scope filter is less strict than the switch: letter case and surrounding spaces do not
    // matter, and a blank filter is the same as none.
    QTest::newRow("scope in lower case") << QStringList({"1", "request", "-"}) << "Request";
    QTest::newRow("scope padded") << QStringList({"1", "  PageLoad ", "-"}) << "PageLoad";
    QTest::newRow("scope blank") << QStringList({"1", "   ", "-"})
                                 << "Request,RequestHeader,PageLoad,Navigation";
    QTest::newRow("scope without debug") << QStringList({"-", "Request", "-"}) << "";
    // Of the four scopes tried, the developer log covers PageLoad and Navigation, and it needs no
    // XAPT_RULE_DEBUG for that.
    QTest::newRow("developer log") << QStringList({"-", "-", "1"}) << "PageLoad,Navigation";
    QTest::newRow("developer log yes") << QStringList({"-", "-", "yes"}) << "";
    // The two sources add up: Request comes from the filter, the other two from the developer log.
    QTest::newRow("developer log beside a scope")
        << QStringList({"1", "Request", "1"}) << "Request,PageLoad,Navigation";
    QTest::newRow("developer log beside debug 0")
        << QStringList({"0", "Response", "1"}) << "PageLoad,Navigation";
}

// Each row needs a process of its own, because the switches are read once and a later change in
// the same process has no effect.
void TestXaptRuleEvaluation::debugSwitchesInChild()
{
    if (isChild())
        QSKIP("runs in the parent only");
    QFETCH(QStringList, values);
    QFETCH(QString, scopes);
    // Starts from the parent's environment, so that whatever the program needs to start at all is
    // still there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildMarker, "1");
    environment.insert(ExpectedScopes, scopes);
    for (int i = 0; i < 3; ++i) {
        // Removed first, so that a switch set in the shell that runs the tests cannot leak into a
        // row that wants it unset.
        environment.remove(SwitchVariables[i]);
        if (values.at(i) != QLatin1String("-"))
            environment.insert(SwitchVariables[i], values.at(i));
    }
    QProcess child;
    child.setProcessEnvironment(environment);
    // Puts both output channels into one, so the failure message below shows everything the child
    // wrote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The argument makes QtTest run that one function. The child still goes through initTestCase
    // and so has its own temporary user data folder.
    child.start(QCoreApplication::applicationFilePath(), {"debugSwitchesOfProcess"});
    QVERIFY(child.waitForFinished(60000));
    // A QtTest program exits with 0 when no test failed, and a skipped test does not count as a
    // failure. It is the marker in the environment that makes the child do the check instead of
    // skipping it.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

// The expected lines are given without the [XAPT_RULE_DEBUG] prefix, in the order in which they
// are written.
void TestXaptRuleEvaluation::debugLines_data()
{
    QTest::addColumn<QJsonArray>("rules");
    QTest::addColumn<XAPTRuleDirection>("direction");
    QTest::addColumn<QJsonObject>("context");
    QTest::addColumn<QStringList>("lines");

    const QJsonObject method = fieldEquals("request_method", "POST");
    const QString methodText = R"({"==":[{"var":"request_method"},"POST"]})";
    const QString postText =
        R"({"request_method":"POST","request_url":"https://shop.test/order"})";
    // The direction is fixed to Outbound, so the row with an unknown direction spells out its
    // first line itself.
    const auto evaluateLine = [](const QString &context) {
        return "evaluate scope=Request direction=Outbound context=" + context;
    };
    QTest::newRow("match after its conditions")
        << QJsonArray{requestRule("m", {{"name", "Posts"}, {"conditions", method}})}
        << Direction::Outbound << Post
        << QStringList({evaluateLine(postText),
                        "conditions rule=m name=Posts scope=Request matched=true result=true "
                        "logic="
                            + methodText + " data=" + postText,
                        "match rule=m name=Posts scope=Request actions=1",
                        "evaluate done scope=Request matches=1"});
    QTest::newRow("conditions that do not hold")
        << QJsonArray{requestRule("m", {{"conditions", fieldEquals("request_method", "GET")}})}
        << Direction::Outbound << Post
        << QStringList({evaluateLine(postText),
                        "conditions rule=m name= scope=Request matched=false result=false "
                        "logic={\"==\":[{\"var\":\"request_method\"},\"GET\"]} data="
                            + postText,
                        "evaluate done scope=Request matches=0"});
    // A disabled rule is dropped before its conditions or its target are looked at, so a skip line
    // takes the place of a conditions line.
    QTest::newRow("disabled") << QJsonArray{requestRule("d",
                                                        {{"name", "Off"}, {"enabled", false}})}
                              << Direction::Outbound << Post
                              << QStringList({evaluateLine(postText),
                                              "skip rule=d name=Off reason=runtime-disabled",
                                              "evaluate done scope=Request matches=0"});
    // The name looks like the place markers of QString::arg. It has to come out unchanged, so text
    // from a rule must not be taken for a marker when the line is put together.
    QTest::newRow("placeholders in a rule's name")
        << QJsonArray{requestRule("d", {{"name", "%3 %1"}, {"enabled", false}})}
        << Direction::Outbound << Post
        << QStringList({evaluateLine(postText), "skip rule=d name=%3 %1 reason=runtime-disabled",
                        "evaluate done scope=Request matches=0"});
    QTest::newRow("direction")
        << QJsonArray{requestRule("d")} << Direction::Unknown << Post
        << QStringList({"evaluate scope=Request direction=Unknown context=" + postText,
                        "skip rule=d name= reason=direction rule_direction=Outbound "
                        "event_direction=Unknown",
                        "evaluate done scope=Request matches=0"});
    // The skip line names both target fields, whichever of them failed to match.
    QTest::newRow("target") << QJsonArray{requestRule("t",
                                                      {{"domain", "other.test"}, {"url", "/x/*"}})}
                            << Direction::Outbound << Post
                            << QStringList(
                                   {evaluateLine(postText),
                                    "skip rule=t name= reason=target domain=other.test url=/x/*",
                                    "evaluate done scope=Request matches=0"});
    // The cookie is replaced as a whole, while in the headers only the value of Authorization is,
    // and Accept stays readable. The keys come out sorted, so note moves to the front.
    QTest::newRow("secrets and placeholders in the context")
        << QJsonArray{} << Direction::Outbound
        << json(
               R"({"request_cookie":"sid=1","note":"%1 %2","request_headers":"Authorization: x\nAccept: y"})")
        << QStringList(
               {evaluateLine(
                    R"({"note":"%1 %2","request_cookie":"[redacted]","request_headers":"Authorization: [redacted]\nAccept: y"})"),
                "evaluate done scope=Request matches=0"});
    // The compact text has 6 characters before the value, 6500 letters and 2 closing characters,
    // 6508 in all. The first 6000 are kept, which is 6 + 5994, and the remaining 508 are reported
    // as cut.
    QTest::newRow("long context cut")
        << QJsonArray{} << Direction::Outbound << QJsonObject{{"x", QString(6500, 'a')}}
        << QStringList(
               {evaluateLine(R"({"x":")" + QString(5994, 'a') + "...<truncated 508 chars>"),
                "evaluate done scope=Request matches=0"});
}

// Runs in a child with debugging on, started by debugLinesInChild.
void TestXaptRuleEvaluation::debugLines()
{
    if (!isChild())
        QSKIP("runs in the child of debugLinesInChild");
    QFETCH(QJsonArray, rules);
    QFETCH(XAPTRuleDirection, direction);
    QFETCH(QJsonObject, context);
    QFETCH(QStringList, lines);
    const auto engine = engineWith(rules);
    QVERIFY(engine);
    // Created after the rules are loaded, so that only the evaluation's own lines are compared.
    LogCapture log;
    engine->evaluate(Scope::Request, direction, context);
    QStringList written = log.messagesContaining("[XAPT_RULE_DEBUG] ");
    // The capture keeps the prefix, which the expected lines leave out.
    for (QString &line : written)
        line.remove(0, int(strlen("[XAPT_RULE_DEBUG] ")));
    QCOMPARE(written, lines);
    // The same lines, time-stamped, in the debug log file.
    const QString file = debugLogText();
    // The lines are searched for, not compared with the whole file: each has a time in front, and
    // the file may hold lines of earlier rows. The line break at the end makes sure that the
    // wanted line stops there.
    for (const QString &line : lines)
        QVERIFY2(file.contains(" [XAPT_RULE_DEBUG] " + line + "\n"), qPrintable(line));
}

// One child serves all rows of debugLines, since they differ in rules and context but need the
// same switches.
void TestXaptRuleEvaluation::debugLinesInChild()
{
    if (isChild())
        QSKIP("runs in the parent only");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildMarker, "1");
    environment.insert("XAPT_RULE_DEBUG", "1");
    // A scope filter inherited from the shell could suppress the Request lines that the rows
    // expect.
    environment.remove("XAPT_RULE_DEBUG_SCOPE");
    environment.remove("XAPT_RULE_DEV_LOG");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"debugLines"});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

// Sets up a QCoreApplication without a display, which is enough for the event handling and for
// finding the program's own path. The moc file is included below because a class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXaptRuleEvaluation)
#include "tst_xaptruleevaluation.moc"

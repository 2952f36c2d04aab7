/*
 * Checks through Qt Test how rules are dispatched to operations, which values count as true, how
 * operations are added, how deep a rule may nest, and that threads evaluating at once agree with a
 * single one. Apart from the truthiness table, the tests compare through jsonLogicOutcome, which
 * gives a result or an error back as one text, so success and failure are checked alike. A slot
 * with a _data partner runs once for each row that the partner adds. Operations are added to the
 * object GetInstance returns, and evaluations in the same process are expected to find them there.
 */
#include "jsonlogicoutcome.h"

#include "jsonlogic/jsonlogic.h"
#include "jsonlogic/truthy.h"

#include <QTest>

#include <atomic>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

// Wraps the innermost rule in "!!" until it is evaluated at `levels` deep.
json nestedRule(int levels, json rule = true)
{
    // Counting starts at 1 because the bare rule already takes one level: nestedRule(1) is the
    // rule itself, and nestedRule(3) is {"!!":[{"!!":[true]}]}, where true is evaluated at level
    // 3.
    for (int level = 1; level < levels; ++level) {
        json wrapper = json::object();
        wrapper["!!"] = json::array();
        // Moving keeps each step cheap. Copying the tree built so far at every level would make
        // the 200000-level case quadratic.
        wrapper["!!"].push_back(std::move(rule));
        rule = std::move(wrapper);
    }
    return rule;
}

// The innermost empty array is a level of its own, so nestedArray(3) is [[[]]].
json nestedArray(int levels)
{
    json rule = json::array();
    for (int level = 1; level < levels; ++level) {
        json wrapper = json::array();
        wrapper.push_back(std::move(rule));
        rule = std::move(wrapper);
    }
    return rule;
}

// Rules of every group, failures among them, as the concurrent evaluations share them.
const char *const MixedRules[][2] = {
    {R"({"and":[{"==":[{"var":"a"},"1"]},{"in":["b",{"var":"xs"}]}]})",
     R"({"a":1,"xs":["a","b"]})"},
    {R"({"if":[{"<":[{"var":"n"},3]},"low",{"var":"s"}]})", R"({"n":5,"s":"high"})"},
    {R"({"map":[{"var":"xs"},{"*":[{"var":""},2]}]})", R"({"xs":[1,2,3]})"},
    {R"({"reduce":[{"var":"xs"},{"+":[{"var":"accumulator"},{"var":"current"}]},0]})",
     R"({"xs":[1,2,3,4]})"},
    {R"({"missing":["a","b","c.d"]})", R"({"a":1,"c":{"d":null}})"},
    {R"({"var":"x.y"})", R"({"x":{}})"},
    {R"({"substr":[{"cat":[{"var":"s"},"def"]},1,-1]})", R"({"s":"abc"})"},
    {R"({"%":[{"var":"n"},0]})", R"({"n":7})"},
    {R"({"==":[1,"abc"]})", "null"},
    {R"({"max":[{"var":"n"},{"-":[10,3]},"z"]})", R"({"n":4})"},
    {R"({"filter":[{"var":"xs"},{"!":{"var":"off"}}]})", R"({"xs":[{"off":true},{"off":0}]})"},
    {R"({"none":[{"var":"xs"},{">=":[{"var":""},10]}]})", R"({"xs":[1,2]})"},
};

}

class TestJsonLogic : public QObject
{
    Q_OBJECT

private slots:
    void dispatch_data();
    void dispatch();
    void builtInNames_data();
    void builtInNames();
    void truthiness_data();
    void truthiness();
    void addedOperations();
    void emptyAddedOperation();
    void nesting();
    void concurrentEvaluations();
};

void TestJsonLogic::dispatch_data()
{
    // The rule and data columns hold JSON text, parsed only when the row runs. The expected column
    // holds either the dumped result or the kind of error followed by its message.
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one argument") << QByteArray(R"({"var":"a"})") << QByteArray(R"({"a":7})")
                                  << "7";
    // The array is the argument list, so this means the same as the shorthand in the row above.
    QTest::newRow("argument array")
        << QByteArray(R"({"var":["a"]})") << QByteArray(R"({"a":7})") << "7";
    // Only the outer array is the argument list. The inner one stays the path itself and fails
    // where a string is needed.
    QTest::newRow("array inside the argument array is the path")
        << QByteArray(R"({"var":[["a"]]})") << QByteArray(R"({"a":7})")
        << "json::exception: [json.exception.type_error.302] type must be string, but is array";
    // The whole object comes back as a plain value. The inner "var" is still there in the result,
    // which shows that nothing inside was evaluated.
    QTest::newRow("unknown operation, arguments not evaluated")
        << QByteArray(R"({"foo":[1,{"var":"x"}]})") << QByteArray("{}")
        << R"({"foo":[1,{"var":"x"}]})";
    QTest::newRow("names are case-sensitive")
        << QByteArray(R"({"VAR":"a"})") << QByteArray(R"({"a":7})") << R"({"VAR":"a"})";
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}") << "{}";
    // An object is a rule only if it has exactly one member. With two it is data and comes back
    // unchanged, inner rules included.
    QTest::newRow("two members, rules inside not evaluated")
        << QByteArray(R"({"a":1,"b":{"var":"x"}})") << QByteArray("{}")
        << R"({"a":1,"b":{"var":"x"}})";
    QTest::newRow("empty array") << QByteArray("[]") << QByteArray("{}") << "[]";
    // Unlike objects that are no rules, arrays are evaluated inside: the middle element turns into
    // 7 and the others stay.
    QTest::newRow("array element by element")
        << QByteArray(R"([1,{"var":"a"},"x"])") << QByteArray(R"({"a":7})") << R"([1,7,"x"])";
    QTest::newRow("nested arrays")
        << QByteArray(R"([[{"var":"a"}],[]])") << QByteArray(R"({"a":7})") << "[[7],[]]";
    // A string equal to an operation name is still just a string. The data has a member of that
    // name, so a mistaken lookup would give 1.
    QTest::newRow("string") << QByteArray(R"("var")") << QByteArray(R"({"var":1})") << R"("var")";
    QTest::newRow("integer") << QByteArray("5") << QByteArray("{}") << "5";
    // The dump keeps the number type, so a double turned into an integer on the way would show as
    // 2.
    QTest::newRow("double") << QByteArray("2.0") << QByteArray("{}") << "2.0";
    QTest::newRow("boolean") << QByteArray("false") << QByteArray("{}") << "false";
    QTest::newRow("null") << QByteArray("null") << QByteArray("{}") << "null";
}

void TestJsonLogic::dispatch()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);

    QCOMPARE(jsonLogicOutcome(rule, data), expected);
}

// Each name reaches its own operation, named in its count error; and adding an
// operation under a built-in name leaves the built-in in place.
void TestJsonLogic::builtInNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("expected");

    const QString prefix = QStringLiteral("JsonLogicException: [json_logic::JsonLogic::");
    // Puts the error text together from its parts. The first row expects "JsonLogicException:
    // [json_logic::JsonLogic::operation_data_var] Expected 1 or 2 arguments, but received 0".
    const auto row = [&](const char *name, const char *arguments, const char *member,
                         const char *message) {
        QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(arguments)
                            << prefix + QLatin1String(member) + QLatin1String("] ")
                                   + QLatin1String(message);
    };
    const char *two0 = "Expected 2 arguments, but received 0";
    const char *two1 = "Expected 2 arguments, but received 1";
    const char *one0 = "Expected 1 argument, but received 0";
    row("var", "[]", "operation_data_var", "Expected 1 or 2 arguments, but received 0");
    row("missing", "[]", "operation_data_missing", "Expected 1 or more arguments, but received 0");
    row("missing_some", "[1]", "operation_data_missing_some", two1);
    row("if", "[]", "operation_logic_if",
        "Expected 3 or more odd number of arguments, but received 0");
    row("==", "[1]", "operation_logic_abstract_equal", two1);
    row("===", "[1]", "operation_logic_strict_equal", two1);
    row("!=", "[1]", "operation_logic_abstract_different", two1);
    row("!==", "[1]", "operation_logic_strict_different", two1);
    row("!", "[]", "operation_logic_not", one0);
    row("!!", "[]", "operation_logic_truthy", one0);
    // "or" and "and" are recognised by a value instead of a count error. The result is a boolean,
    // not the deciding argument: [0,"a"] gives true and not "a".
    QTest::newRow("or") << "or" << QByteArray(R"([0,"a"])") << "true";
    QTest::newRow("and") << "and" << QByteArray(R"([1,0])") << "false";
    row(">", "[1]", "operation_numeric_gt", two1);
    row(">=", "[1]", "operation_numeric_gte", two1);
    row("<", "[1]", "operation_numeric_lt", "Expected 2 or 3 arguments, but received 1");
    row("<=", "[1]", "operation_numeric_lte", "Expected 2 or 3 arguments, but received 1");
    row("max", "[]", "operation_numeric_max", "Expected at least 1 argument");
    row("min", "[]", "operation_numeric_min", "Expected at least 1 argument");
    row("+", "[]", "operation_numeric_addition", "Expected 1 or more arguments, but received 0");
    row("-", "[]", "operation_numeric_subtraction", "Expected 1 or 2 arguments, but received 0");
    row("*", "[1]", "operation_numeric_multiplication",
        "Expected 2 or more arguments, but received 1");
    row("/", "[1]", "operation_numeric_division", two1);
    row("%", "[1]", "operation_numeric_modulo", two1);
    row("map", "[]", "operation_array_map", two0);
    row("reduce", "[]", "operation_array_reduce", "Expected 3 arguments, but received 0");
    row("filter", "[]", "operation_array_filter", two0);
    row("all", "[]", "operation_array_all", two0);
    // "none" reports its count error under the member name of "some", so these two rows expect the
    // same text. What tells the two operations apart is their results, not this error.
    row("none", "[]", "operation_array_some", two0);
    row("some", "[]", "operation_array_some", two0);
    // "merge" has no count error to name it, as it takes an empty argument list too. Flattening
    // [[1],2] to [1,2] identifies it instead.
    QTest::newRow("merge") << "merge" << QByteArray("[[1],2]") << "[1,2]";
    row("in", "[]", "operation_array_string_in", two0);
    row("cat", "[]", "operation_string_cat", "Expected 2 or more arguments, but received 0");
    row("substr", "[]", "operation_string_substr", "Expected 2 or 3 arguments, but received 0");
    row("log", "[]", "operation_misc_log", one0);
}

void TestJsonLogic::builtInNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, arguments);
    QFETCH(QString, expected);

    json::object_t rule;
    // The name is the only key, which makes the object a rule. The arguments are always a JSON
    // array here, so their number is the length of that array.
    rule[name.toStdString()] = parseJson(arguments);
    QCOMPARE(jsonLogicOutcome(json(rule), json::object()), expected);

    // Had this taken the place of the built-in, the second comparison would see the text
    // "replacement". The lambda captures nothing, so it can stay registered after the row ends.
    json_logic::JsonLogic::GetInstance()->add_operation(
        name.toStdString(), [](const json &, const json &) { return json("replacement"); });
    QCOMPARE(jsonLogicOutcome(json(rule), json::object()), expected);
}

void TestJsonLogic::truthiness_data()
{
    QTest::addColumn<json>("value");
    QTest::addColumn<bool>("truthy");

    QTest::newRow("false") << json(false) << false;
    QTest::newRow("true") << json(true) << true;
    // The library stores signed, unsigned and floating-point numbers as separate types, so zero
    // needs a row for each of them.
    QTest::newRow("0") << json(0) << false;
    QTest::newRow("unsigned 0") << json(0u) << false;
    QTest::newRow("0.0") << json(0.0) << false;
    QTest::newRow("-0.0") << json(-0.0) << false;
    // NaN compares unequal to zero, so a plain test against zero would call it true. JSON text has
    // no way to write NaN or infinity, hence the values built in C++.
    QTest::newRow("NaN") << json(std::nan("")) << false;
    QTest::newRow("-1") << json(-1) << true;
    QTest::newRow("unsigned 3") << json(3u) << true;
    QTest::newRow("0.5") << json(0.5) << true;
    QTest::newRow("infinity") << json(HUGE_VAL) << true;
    QTest::newRow("-infinity") << json(-HUGE_VAL) << true;
    QTest::newRow("empty string") << json("") << false;
    // A string is judged by its length alone and is not converted to a number, so "0" and a single
    // blank are both true.
    QTest::newRow("digit 0") << json("0") << true;
    QTest::newRow("one blank") << json(" ") << true;
    QTest::newRow("empty array") << json::array() << false;
    // An array is likewise judged by its size: one element makes it true even if that element is
    // itself false.
    QTest::newRow("[0]") << json::array({0}) << true;
    QTest::newRow("[[]]") << parseJson("[[]]") << true;
    QTest::newRow("null") << json(nullptr) << false;
    // Objects are false with or without members, which differs from JavaScript, where every object
    // is true.
    QTest::newRow("empty object") << json::object() << false;
    QTest::newRow("object with a member") << parseJson(R"({"a":1})") << false;
    QTest::newRow("binary") << json::binary({1, 2}) << false;
    // The library uses this type for the result of a parse that failed without throwing. It holds
    // no value and counts as false.
    QTest::newRow("discarded") << json(json::value_t::discarded) << false;
}

void TestJsonLogic::truthiness()
{
    QFETCH(json, value);
    QFETCH(bool, truthy);

    QCOMPARE(json_logic::truthy(value), truthy);
}

void TestJsonLogic::addedOperations()
{
    json_logic::JsonLogic *logic = json_logic::JsonLogic::GetInstance();
    std::vector<std::pair<json, json>> calls;
    // An added operation receives its arguments unevaluated, together with the current data. It
    // has to call apply itself for those that may be rules, as it does here for the first one; the
    // second is taken literally.
    logic->add_operation("starts_with", [&calls](const json &arguments, const json &data) {
        calls.emplace_back(arguments, data);
        const std::string text = json_logic::JsonLogic::GetInstance()->apply(arguments[0], data);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test: "/api/" is found in "/api/v1" at 0, while "/web/" is not found at all.
        return json(text.rfind(arguments[1].get<std::string>(), 0) == 0);
    });
    // The first registration of a name wins. If this one replaced it, the outcomes below would be
    // "second" and calls would stay empty.
    logic->add_operation("starts_with", [](const json &, const json &) { return json("second"); });

    const json data = parseJson(R"({"path":"/api/v1"})");
    QCOMPARE(jsonLogicOutcome(parseJson(R"({"starts_with":[{"var":"path"},"/api/"]})"), data),
             "true");
    QCOMPARE(jsonLogicOutcome(parseJson(R"({"starts_with":[{"var":"path"},"/web/"]})"), data),
             "false");
    QCOMPARE(calls.size(), 2u);
    // The recorded argument still contains the "var" rule, which proves that it was handed over
    // before evaluation.
    QCOMPARE(calls[0].first.dump(), R"([{"var":"path"},"/api/"])");
    QCOMPARE(calls[0].second.dump(), data.dump());

    // Nested in a built-in operation, it sees the data of the place it is in.
    QCOMPARE(
        jsonLogicOutcome(parseJson(R"({"some":[{"var":"xs"},{"starts_with":[{"var":""},"b"]}]})"),
                         parseJson(R"({"xs":["ab","bc"]})")),
        "true");
    // "ab" fails the prefix test and "bc" passes it, so the last call is the one for "bc", and its
    // data is that item and not the outer object.
    QCOMPARE(calls.back().second.dump(), R"("bc")");
}

void TestJsonLogic::emptyAddedOperation()
{
    // The braces make an empty function object. Adding it succeeds; the error comes only when a
    // rule calls it.
    json_logic::JsonLogic::GetInstance()->add_operation("empty_operation", {});

    // "and" has to go on after true, so it reaches the empty function. "or" below has its answer
    // at the first true and never gets there.
    QCOMPARE(jsonLogicOutcome(QByteArray(R"({"and":[true,{"empty_operation":[]}]})"),
                              QByteArray("{}")),
             "std::bad_function_call: bad_function_call");
    QCOMPARE(jsonLogicOutcome(QByteArray(R"({"or":[true,{"empty_operation":[]}]})"),
                              QByteArray("{}")),
             "true");
}

void TestJsonLogic::nesting()
{
    const QString tooDeep = QStringLiteral(
        "RuleNestingException: [json_logic::JsonLogic::apply] Rule nested too deeply");

    // The limit is 256 levels, and the last one is still allowed. 255 wrappers put the innermost
    // true at level 256; one more puts it at 257.
    QCOMPARE(jsonLogicOutcome(nestedRule(256), json::object()), "true");
    QCOMPARE(jsonLogicOutcome(nestedRule(257), json::object()), tooDeep);
    // Plain arrays use up levels just as operations do, so here the innermost empty array is the
    // one that is too deep.
    QCOMPARE(jsonLogicOutcome(nestedArray(257), json::object()), tooDeep);
    // Far deeper than the stack of a thread would take.
    QCOMPARE(jsonLogicOutcome(nestedRule(200000), json::object()), tooDeep);

    // A probe of "missing" one level too deep fails the rule; it is no missing path.
    const json missing = parseJson(R"({"missing":["a"]})");
    // The rule sits at level 255 and its probe for "a" at 256, which is allowed. The result ["a"]
    // is not empty, so the wrappers turn it into true. One level further, a swallowed error would
    // also report "a" as missing and give true, which is why the next line expects the error.
    QCOMPARE(jsonLogicOutcome(nestedRule(255, missing), json::object()), "true");
    QCOMPARE(jsonLogicOutcome(nestedRule(256, missing), json::object()), tooDeep);

    // The levels of a failed evaluation are given back.
    QCOMPARE(jsonLogicOutcome(nestedRule(256), json::object()), "true");
}

void TestJsonLogic::concurrentEvaluations()
{
    std::vector<std::pair<json, json>> cases;
    QStringList alone;
    // Every case is evaluated once on this thread before any other thread exists. Those outcomes,
    // kept at the same index as their case, are what the threads are measured against.
    for (const auto &[rule, data] : MixedRules) {
        cases.emplace_back(parseJson(rule), parseJson(data));
        alone << jsonLogicOutcome(cases.back().first, cases.back().second);
    }

    const int threadCount = 16;
    const int rounds = 200;
    std::promise<void> start;
    // A shared future can be waited on by many threads, so one set_value releases them all
    // together and their evaluations overlap.
    const std::shared_future<void> started = start.get_future().share();
    // The threads only count differences. QCOMPARE leaves the function it stands in when it fails,
    // so the single comparison is made on the main thread after the joins.
    std::atomic<int> disagreements{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The locals are captured by reference, so every thread must be joined before this
        // function returns. The index t is copied because the loop goes on changing it.
        threads.emplace_back([&, t] {
            started.wait();
            for (int round = 0; round < rounds; ++round) {
                // Each thread walks the table from its own place.
                for (std::size_t i = 0; i < cases.size(); ++i) {
                    // With the 12 rows of the table, thread 3 starts at row 3, and at i = 10 it
                    // wraps to 13 % 12 = 1. Different rules are therefore evaluated at the same
                    // moment.
                    const std::size_t at = (i + std::size_t(t)) % cases.size();
                    if (jsonLogicOutcome(cases[at].first, cases[at].second) != alone[int(at)])
                        ++disagreements;
                }
            }
        });
    }
    // This must come before the joins: until it is set, every thread is blocked in wait and no
    // join would return.
    start.set_value();
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(disagreements.load(), 0);
}

// Generates a main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestJsonLogic)
#include "tst_jsonlogic.moc"

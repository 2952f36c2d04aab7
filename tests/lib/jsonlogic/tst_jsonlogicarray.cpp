/*
 * Checks the array, string and logging operations of the rule evaluator against exact result and
 * error texts. Whatever shows in the outcome of a rule is a row of one large table, run through
 * the shared row helpers. Printed output cannot be seen that way, so the log test starts its own
 * executable again with a flag. In that mode main evaluates a single rule and exits without
 * running any test, and the parent compares the standard output of the child byte by byte.
 */
#include "jsonlogicoutcome.h"

#include "jsonlogic/jsonlogic.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <string>

using nlohmann::json;

namespace {

// Passed by log() and recognised by main, which takes it only as the first of exactly three
// arguments.
const char *const LogChildFlag = "--evaluate-logging";

// Builds the full error text from the end of the member name: "data_var" becomes
// "JsonLogicException: [json_logic::JsonLogic::operation_data_var] " followed by the message.
std::string arrayError(const char *member, const char *message)
{
    return std::string("JsonLogicException: [json_logic::JsonLogic::operation_") + member + "] "
           + message;
}

// The child evaluates one rule; after what "log" printed it writes the
// rule's result on a line of its own.
int runLogChild(const char *rule, const char *data)
{
    // Nothing is caught here. An error in the rule ends the child abnormally, and the parent
    // notices that before it looks at the output.
    const json result =
        json_logic::JsonLogic::GetInstance()->apply(parseJson(rule), parseJson(data));
    const std::string line = "result " + result.dump() + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
}

}

class TestJsonLogicArray : public QObject
{
    Q_OBJECT

private slots:
    void arraysAndStrings_data();
    void arraysAndStrings() { compareJsonLogicRow(); }
    void log_data();
    void log();
    void logOfInvalidText();
};

void TestJsonLogicArray::arraysAndStrings_data()
{
    addJsonLogicColumns();
    const char *const none = "{}";
    // For rules that need no data: each is evaluated against an empty object. Rows with data of
    // their own call addJsonLogicRow directly.
    const auto row = [none](const char *name, const char *rule, const std::string &expected) {
        addJsonLogicRow(name, rule, none, expected.c_str());
    };
    const char *const notArray = "First argument must be an array";
    // The library spells this message in two ways, and outcomes are compared as exact text. The
    // rows for "map", "all" and "some" expect this spelling, those for "filter" and "reduce" the
    // one below, so the two constants cannot be merged.
    const char *const secong = "Secong argument must be a logic object";
    const char *const second = "Second argument must be a logic object";

    // Each item becomes the data for the logic, so "n" is looked up in the item. Multiplication
    // gives doubles even for integers, hence 2.0 and 4.0.
    row("map", R"({"map":[[{"n":1},{"n":2}],{"*":[{"var":"n"},2]}]})", "[2.0,4.0]");
    row("map of nothing", R"({"map":[[],{"var":"n"}]})", "[]");
    row("map of members", R"({"map":[[{"a":1},{"a":2}],{"var":"a"}]})", "[1,2]");
    row("map with an unknown operation", R"({"map":[[1],{"foo":1}]})", R"([{"foo":1}])");
    row("map over items of another kind", R"({"map":[[1,"a",[2]],{"var":""}]})", R"([1,"a",[2]])");
    row("map of a number", R"({"map":[5,{"var":"n"}]})", arrayError("array_map", notArray));
    // The logic must be an object with a single member; a second member is enough to have it
    // refused.
    row("map with two members in the logic", R"({"map":[[1],{"var":"n","x":1}]})",
        arrayError("array_map", secong));
    // Both arguments are wrong here, and the error names the first, which fixes the order of the
    // checks.
    row("map, items checked before the logic", R"({"map":[5,"x"]})",
        arrayError("array_map", notArray));
    // The failed lookup is reported although "x" is no logic object either, so the items are
    // evaluated before the logic is checked.
    row("map, items evaluated before any check", R"({"map":[{"var":"nope"},"x"]})",
        arrayError("data_var", "Data object does not contain specified member nope"));
    row("map, outer data out of reach", R"({"map":[[{"a":1}],{"var":"xs"}]})",
        arrayError("data_var", "Data object does not contain specified member xs"));
    row("filter of a string logic", R"({"filter":[[1],"x"]})", arrayError("array_filter", second));
    // The logic only decides; what is kept is the whole item, not the value of "n". The items with
    // 0 and [] are dropped as false.
    row("filter", R"({"filter":[[{"n":0},{"n":1},{"n":[]},{"n":"a"}],{"var":"n"}]})",
        R"([{"n":1},{"n":"a"}])");
    row("filter with three", R"({"filter":[[1],{"var":""},1]})",
        arrayError("array_filter", "Expected 2 arguments, but received 3"));

    // The accumulator runs through 1, 3, 6, 10 and 15, and addition gives a double, so the result
    // reads 15.0.
    addJsonLogicRow(
        "reduce, a sum",
        R"({"reduce":[{"var":"xs"},{"+":[{"var":"accumulator"},{"var":"current"}]},0]})",
        R"({"xs":[1,2,3,4,5]})", "15.0");
    // 0-1-2-3-4-5 is -15. With accumulator and current swapped it would be 3. The order of the
    // visits shows in the next row, where any other order changes the text.
    addJsonLogicRow(
        "reduce, left to right",
        R"({"reduce":[{"var":"xs"},{"-":[{"var":"accumulator"},{"var":"current"}]},0]})",
        R"({"xs":[1,2,3,4,5]})", "-15.0");
    addJsonLogicRow(
        "reduce, in order",
        R"({"reduce":[{"var":"xs"},{"cat":[{"var":"accumulator"},{"var":"current"}]},">"]})",
        R"({"xs":["a","b","c"]})", R"(">abc")");
    // With no items the logic never runs and the initial value is the result. It is a rule
    // evaluated against the outer data, so 7 comes from "n".
    addJsonLogicRow("reduce, initial value evaluated",
                    R"({"reduce":[[],{"var":"current"},{"var":"n"}]})", R"({"n":7})", "7");
    row("reduce, outer data out of reach", R"({"reduce":[[1],{"var":"xs"},0]})",
        arrayError("data_var", "Data object does not contain specified member xs"));
    row("reduce of a string logic", R"({"reduce":[[1],"x",0]})",
        arrayError("array_reduce", second));
    row("reduce of an object", R"({"reduce":[{"a":1},{"var":"current"},0]})",
        arrayError("array_reduce", notArray));
    row("reduce with two", R"({"reduce":[[1],{"var":"current"}]})",
        arrayError("array_reduce", "Expected 3 arguments, but received 2"));

    // With no item to fail, "all" is true, as is "none" below, while "some" is false.
    row("all of nothing", R"({"all":[[],{"var":"n"}]})", "true");
    row("all, one falsy", R"({"all":[[{"n":1},{"n":0}],{"var":"n"}]})", "false");
    // The second item has no "n", and looking it up would be an error. Getting false instead
    // proves that the evaluation stopped at the first item. The row for "some" further down relies
    // on the same trick.
    row("all stops at the first falsy", R"({"all":[[{"n":0},{}],{"var":"n"}]})", "false");
    row("all, every one truthy", R"({"all":[[{"n":1},{"n":"x"}],{"var":"n"}]})", "true");
    // The list is empty, yet the bad logic is still reported, so the check comes before the answer
    // for an empty list.
    row("all with a bad logic", R"({"all":[[],[]]})", arrayError("array_all", secong));
    row("some of nothing", R"({"some":[[],{"var":"n"}]})", "false");
    row("some stops at the first truthy", R"({"some":[[{"n":1},{}],{"var":"n"}]})", "true");
    row("some, none truthy", R"({"some":[[{"n":0},{"n":""}],{"var":"n"}]})", "false");
    row("some with a bad logic", R"({"some":[[1],{}]})", arrayError("array_some", secong));
    row("none of nothing", R"({"none":[[],{"var":"n"}]})", "true");
    row("none, all falsy", R"({"none":[[{"n":0},{"n":false}],{"var":"n"}]})", "true");
    row("none, one truthy", R"({"none":[[{"n":0},{"n":2}],{"var":"n"}]})", "false");
    // Errors of "none" carry the member name of "some", so array_some is right here and in the row
    // for a string.
    row("none with three", R"({"none":[[1],{"var":"n"},3]})",
        arrayError("array_some", "Expected 2 arguments, but received 3"));
    row("none of a string", R"({"none":["ab",{"var":""}]})", arrayError("array_some", notArray));

    row("merge of nothing", R"({"merge":[]})", "[]");
    // Only the outermost arrays are opened: [[4]] contributes [4]. A value that is no array, null
    // included, is added as one element.
    row("merge, one level", R"({"merge":[[1,2],3,[[4]],null]})", "[1,2,3,[4],null]");
    row("merge of objects", R"({"merge":[{"a":1},[]]})", R"([{"a":1}])");
    row("merge of one", R"({"merge":"a"})", R"(["a"])");
    addJsonLogicRow("merge of evaluated arguments", R"({"merge":[{"var":"xs"},[3]]})",
                    R"({"xs":[1,2]})", "[1,2,3]");

    row("in an array", R"({"in":["b",["a","b"]]})", "true");
    // The library compares integers and doubles by value, so 1 equals 1.0. Between a string and a
    // number there is no such conversion, as the next row shows.
    row("in an array, numbers by value", R"({"in":[1,[1.0]]})", "true");
    row("in an array, no conversion", R"({"in":["1",[1]]})", "false");
    row("in an array of arrays", R"({"in":[[1],[[1],2]]})", "true");
    // The number is 2^64-1, which has the same bits as -1 in a signed 64-bit integer. A comparison
    // that cast it to signed would wrongly find a match.
    row("in an array, a large unsigned is no negative", R"({"in":[-1,[18446744073709551615]]})",
        "false");
    row("in an empty array", R"({"in":[null,[]]})", "false");
    row("in a string", R"({"in":["ell","hello"]})", "true");
    row("empty needle", R"({"in":["","abc"]})", "true");
    row("empty needle in an empty string", R"({"in":["",""]})", "true");
    row("in a string, case-sensitive", R"({"in":["H","hello"]})", "false");
    // The text is searched as UTF-8 bytes. The two bytes of the accented letter appear in the same
    // order in both strings, so it is found.
    row("in a string, bytes", R"({"in":["\u00e9","caf\u00e9"]})", "true");
    row("number in a string", R"({"in":[1,"a1"]})",
        arrayError("array_string_in",
                   "When the second argument is a string, the first one must also be a string"));
    row("in an object", R"({"in":["a",{"a":1}]})",
        arrayError("array_string_in", "Invalid arguments"));
    row("in a number", R"({"in":[1,1]})", arrayError("array_string_in", "Invalid arguments"));
    addJsonLogicRow("in, evaluated arguments", R"({"in":[{"var":"n"},{"var":"xs"}]})",
                    R"({"n":2,"xs":[1,2]})", "true");

    row("cat", R"({"cat":["a","b","c"]})", R"("abc")");
    row("cat of empty strings", R"({"cat":["",""]})", R"("")");
    row("cat of a number", R"({"cat":["a",1]})",
        arrayError("string_cat", "All arguments must be strings"));
    // The second argument would fail with a lookup error. Since the type error is reported
    // instead, each argument is checked before the next is evaluated.
    row("cat stops at the first non-string", R"({"cat":[null,{"var":"nope"}]})",
        arrayError("string_cat", "All arguments must be strings"));
    row("cat of one", R"({"cat":["a"]})",
        arrayError("string_cat", "Expected 2 or more arguments, but received 1"));

    // A negative start counts from the end. Either way the position must lie between 0 and the
    // length minus 1.
    const std::string badStart = arrayError(
        "string_substr", "Start index must be a positive integer less than the string's length");
    const std::string badLength =
        arrayError("string_substr", "Substr length must be a positive integer less than the "
                                    "string's length minus the start index");
    row("substr to the end", R"({"substr":["abcdef",2]})", R"("cdef")");
    // -2 means 6-2 = 4, so the text from byte 4 on is taken.
    row("substr from the end", R"({"substr":["abcdef",-2]})", R"("ef")");
    row("substr of the whole", R"({"substr":["abcdef",-6]})", R"("abcdef")");
    row("substr of a length", R"({"substr":["abcdef",1,3]})", R"("bcd")");
    // A negative length leaves bytes off the end: from byte 1 there are 5, less 2 makes 3.
    row("substr leaving bytes off", R"({"substr":["abcdef",1,-2]})", R"("bcd")");
    row("substr of nothing", R"({"substr":["abcdef",0,0]})", R"("")");
    row("substr, last byte", R"({"substr":["abcdef",5]})", R"("f")");
    row("substr up to one before the end", R"({"substr":["abcdef",2,3]})", R"("cde")");
    // A length that is given must be smaller than what remains after the start, so 6 of 6 is
    // refused, and so is 4 of 4 in the next row. To reach the end, the length has to be left out.
    row("substr of the whole length", R"({"substr":["abcdef",0,6]})", badLength);
    row("substr reaching the end", R"({"substr":["abcdef",2,4]})", badLength);
    // From byte 2 there are 4 left. Leaving off 5 would give -1 and is refused, while leaving off
    // 4 gives 0 and the empty string.
    row("substr leaving off more than there is", R"({"substr":["abcdef",2,-5]})", badLength);
    row("substr leaving off everything", R"({"substr":["abcdef",2,-4]})", R"("")");
    row("substr at the length", R"({"substr":["abcdef",6]})", badStart);
    row("substr before the start", R"({"substr":["abcdef",-7]})", badStart);
    // An empty string has no valid start at all, as even 0 is not less than its length.
    row("substr of an empty string", R"({"substr":["",0]})", badStart);
    // 4294967298 is 2^32+2. Only the low 32 bits count, so it acts as a start of 2.
    row("substr on the low 32 bits", R"({"substr":["abcdef",4294967298]})", R"("cdef")");
    // The string has three letters but five bytes, 2+1+2. Skipping two and leaving off two keeps
    // the single byte of the "t".
    row("substr in bytes", R"({"substr":["\u00e9t\u00e9",2,-2]})", "\"t\"");
    row("substr of a double start", R"({"substr":["abc",1.0]})",
        arrayError("string_substr", "Second argument (start index) must be an integer"));
    row("substr of a double length", R"({"substr":["abc",1,1.0]})",
        arrayError("string_substr", "Third argument (substr length) must be an integer"));
    // The start 5 lies beyond the three bytes, and that is reported first. Had the length been
    // evaluated before, the failed lookup of "x" would show instead.
    row("substr, length evaluated after the start check", R"({"substr":["abc",5,{"var":"x"}]})",
        badStart);
    row("substr of a number", R"({"substr":[5,1]})",
        arrayError("string_substr", "First argument must be a string"));
    row("substr with one", R"({"substr":["abc"]})",
        arrayError("string_substr", "Expected 2 or 3 arguments, but received 1"));
    row("log with two", R"({"log":[1,2]})",
        arrayError("misc_log", "Expected 1 argument, but received 2"));
}

void TestJsonLogicArray::log_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("data");
    // The entire standard output of the child: the lines printed by "log", then the result line.
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("compact") << QByteArray(R"({"log":{"var":"a"}})")
                             << QByteArray(R"({"a":[1,"x"]})")
                             << QByteArray("[1,\"x\"]\nresult [1,\"x\"]\n");
    // The letter is written as its two UTF-8 bytes and not as an escape sequence, both by "log"
    // and in the result.
    QTest::newRow("text beyond ASCII as it is")
        << QByteArray(R"({"log":"caf\u00e9"})") << QByteArray("{}")
        << QByteArray("\"caf\xc3\xa9\"\nresult \"caf\xc3\xa9\"\n");
    // "log" returns what it prints, so "map" collects the same values again for the result line.
    QTest::newRow("one line each, in order")
        << QByteArray(R"({"map":[[1,2.5],{"log":{"var":""}}]})") << QByteArray("{}")
        << QByteArray("1\n2.5\nresult [1,2.5]\n");
    // The outer array is the argument list, so the object alone is printed. Its keys come out
    // sorted, because the library keeps object members in key order.
    QTest::newRow("object") << QByteArray(R"({"log":[{"b":1,"a":[null,true]}]})")
                            << QByteArray("{}")
                            << QByteArray("{\"a\":[null,true],\"b\":1}\nresult "
                                          "{\"a\":[null,true],\"b\":1}\n");
}

void TestJsonLogicArray::log()
{
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, output);

    QProcess child;
    // With the program name these arguments make an argc of 4, which is what main tests for.
    child.start(QCoreApplication::applicationFilePath(),
                {QLatin1String(LogChildFlag), QString::fromUtf8(rule), QString::fromUtf8(data)});
    // Also false if the child could not be started, not only after the 60 seconds.
    QVERIFY(child.waitForFinished(60000));
    // The way the child ended is checked before its output, so a crash is reported as one and not
    // as a text difference.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), output);
}

// The library refuses to write text that is not UTF-8: the error leaves the
// evaluation and the process goes on.
void TestJsonLogicArray::logOfInvalidText()
{
    json data = json::object();
    // Set in C++ because the parser would reject this byte in JSON text. Storing it raises no
    // error; only writing it out does.
    data["a"] = std::string("\xff");

    QCOMPARE(jsonLogicOutcome(parseJson(R"({"log":{"var":"a"}})"), data),
             "json::exception: [json.exception.type_error.316] invalid UTF-8 byte at index 0: "
             "0xFF");
}

int main(int argc, char **argv)
{
    // Decided before any Qt object exists and before Qt Test reads the arguments, which would not
    // know the flag. Any other command line runs the tests as usual.
    if (argc == 4 && std::strcmp(argv[1], LogChildFlag) == 0)
        return runLogChild(argv[2], argv[3]);
    QCoreApplication app(argc, argv);
    TestJsonLogicArray test;
    // The exit code is the number of failed tests, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jsonlogicarray.moc"

/*
 * Pins down the numeric operators: comparisons, min and max, arithmetic, and the casts made by a
 * unary plus. Rows of rule and expected text cover values and errors. Text cannot show whether an
 * integer is stored as signed or unsigned, nor tell infinity from NaN, so resultKinds and
 * divisionByZero call evaluate and inspect the JSON value itself.
 */
#include "jsonlogicoutcome.h"

#include "jsonlogic/jsonlogic.h"

#include <QTest>

#include <cmath>
#include <string>

using nlohmann::json;

namespace {

// Takes only the end of the method name, such as "lt", because the numeric operators share the
// rest of the prefix.
std::string numericError(const char *member, const char *message)
{
    return std::string("JsonLogicException: [json_logic::JsonLogic::operation_numeric_") + member
           + "] " + message;
}

// Applies a rule to an empty object and returns the value itself, so its stored kind can be
// examined. An exception from the evaluator passes through to the caller.
json evaluate(const char *rule)
{
    return json_logic::JsonLogic::GetInstance()->apply(parseJson(rule), json::object());
}

}

class TestJsonLogicNumeric : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers() { compareJsonLogicRow(); }
    void resultKinds_data();
    void resultKinds();
    void divisionByZero();
};

void TestJsonLogicNumeric::numbers_data()
{
    addJsonLogicColumns();
    const char *const none = "{}";
    // JSON has no literal for NaN, so rules that need one embed this division.
    const char *const nan = R"({"/":[0,0]})";
    const auto row = [none](const char *name, const char *rule, const std::string &expected) {
        addJsonLogicRow(name, rule, none, expected.c_str());
    };

    row("<", R"({"<":[1,2]})", "true");
    row("< between", R"({"<":[1,2,3]})", "true");
    row("< between, bound excluded", R"({"<":[1,1,3]})", "false");
    row("<= between, bound included", R"({"<=":[1,1,3]})", "true");
    row("<= between, above", R"({"<=":[1,4,3]})", "false");
    row("< integer and double", R"({"<":[1,1.5]})", "true");
    // Converting -1 to unsigned would give the very value on the right, and the comparison would
    // come out false.
    row("< negative and large unsigned", R"({"<":[-1,18446744073709551615]})", "true");
    row("> large unsigned and negative", R"({">":[18446744073709551615,-1]})", "true");
    row("<= large unsigned and negative", R"({"<=":[18446744073709551615,-1]})", "false");
    // The expected digits are exact; passing through a double would round them to
    // 18446744073709551616.
    row("max of a negative and a large unsigned", R"({"max":[-1,18446744073709551615]})",
        "18446744073709551615");
    row("< of a string", R"({"<":[1,"2"]})", numericError("lt", "All arguments must be numbers"));
    // 5<1 already decides the result, but the type of the third argument is checked all the same.
    row("< third still checked", R"({"<":[5,1,"x"]})",
        numericError("lt", "All arguments must be numbers"));
    row("<= of null", R"({"<=":[null,1]})", numericError("lte", "All arguments must be numbers"));
    row("< with four", R"({"<":[1,2,3,4]})",
        numericError("lt", "Expected 2 or 3 arguments, but received 4"));
    // Only < and <= have the three-argument form.
    row("> with three", R"({">":[3,2,1]})",
        numericError("gt", "Expected 2 arguments, but received 3"));
    row(">", R"({">":[3,2]})", "true");
    row(">=", R"({">=":[2,2.0]})", "true");
    row("> of a boolean", R"({">":[true,0]})",
        numericError("gt", "All arguments must be numbers"));
    row(">= of an array", R"({">=":[1,[1]]})",
        numericError("gte", "All arguments must be numbers"));

    // Puts the division in place of an operand, for example {"<":[{"/":[0,0]},1]}. A comparison
    // with NaN is false, and so is NaN == NaN.
    const std::string withNaN[][2] = {
        {"< NaN", std::string(R"({"<":[)") + nan + ",1]}"},
        {"<= NaN", std::string(R"({"<=":[)") + nan + ",1]}"},
        {"> NaN", std::string(R"({">":[1,)") + nan + "]}"},
        {">= NaN", std::string(R"({">=":[)") + nan + ",1]}"},
        {"<= between, NaN bound", std::string(R"({"<=":[1,1,)") + nan + "]}"},
        {"== NaN", std::string(R"({"==":[)") + nan + "," + nan + "]}"},
    };
    for (const auto &[name, rule] : withNaN)
        row(name.c_str(), rule.c_str(), "false");

    row("min", R"({"min":[3,1,2]})", "1");
    row("max", R"({"max":[3,1,2]})", "3");
    row("max skips strings", R"({"max":[1,"9",2]})", "2");
    // The first argument starts as the candidate whatever its kind, and numbers rank below
    // strings, so 5 replaces "a" in min but not in max. A string further on is skipped, as in the
    // row above.
    row("min over a string first", R"({"min":["a",5]})", "5");
    row("max keeps a string first", R"({"max":["a",5]})", R"("a")");
    // A later value has to be strictly greater, or smaller for min, to replace the candidate; the
    // text 2 and not 2.0 shows which one was kept.
    row("max keeps the earlier of a tie", R"({"max":[2,2.0]})", "2");
    row("min keeps the earlier of a tie", R"({"min":[1.0,1]})", "1.0");
    // The only argument is the array [7], which is returned as it is and not searched.
    row("max of one", R"({"max":[[7]]})", "[7]");
    row("min over null", R"({"min":[null,-3]})", "null");
    row("min skips a NaN", (std::string(R"({"min":[4,)") + nan + ",2]}").c_str(), "2");
    row("min of nothing", R"({"min":[]})", numericError("min", "Expected at least 1 argument"));
    row("max of nothing", R"({"max":[]})", numericError("max", "Expected at least 1 argument"));

    row("+ of a numeric string", R"({"+":["3.5"]})", "3.5");
    // Leading blanks are skipped, 1e3 is read and the x after it is ignored.
    row("+ of a string with trailing text", R"({"+":["  1e3x"]})", "1000.0");
    row("+ of true", R"({"+":[true]})", "1");
    row("+ of false", R"({"+":[false]})", "0");
    row("+ of an empty array", R"({"+":[[]]})", "0");
    // An array casts to 1 when it has elements and to 0 when it has none; what the elements are
    // does not matter.
    row("+ of an array", R"({"+":[[0]]})", "1");
    row("+ of an integer", R"({"+":[7]})", "7");
    row("+ of a double", R"({"+":[-2.5]})", "-2.5");
    // Here the conversion error is wrapped in a JsonLogicException that names the cast.
    row("+ of text", R"({"+":["abc"]})",
        "JsonLogicException: [json_logic::cast_to_number] "
        "invalid stod argument");
    row("+ of an empty string", R"({"+":[""]})",
        "JsonLogicException: [json_logic::cast_to_number] "
        "invalid stod argument");
    row("+ beyond the double range", R"({"+":["-1e400"]})",
        "JsonLogicException: [json_logic::cast_to_number] stod argument out of range");
    row("+ of null", R"({"+":[null]})",
        "JsonLogicException: [json_logic::cast_to_number] Invalid cast to a number");
    row("+ of an object", R"({"+":[{"a":1}]})",
        "JsonLogicException: [json_logic::cast_to_number] Invalid cast to a number");
    // The cast applies to a single argument only; with two or more, each has to be a number
    // already.
    row("+ of two, one a string", R"({"+":[1,"2"]})",
        numericError("addition", "All arguments must be numbers"));
    // The type error of true comes before the absent path is evaluated. In the row of three below,
    // both earlier values are numbers, so the path is reached and its error reported.
    row("+ stops at the first non-number", R"({"+":[1,true,{"var":"nope"}]})",
        numericError("addition", "All arguments must be numbers"));
    row("+ sums as doubles", R"({"+":[1,2]})", "3.0");
    row("+ of three", R"({"+":[1,2.5,{"var":"nope"}]})",
        "JsonLogicException: [json_logic::JsonLogic::operation_data_var] Data object does not "
        "contain specified member nope");
    row("+ of nothing", R"({"+":[]})",
        numericError("addition", "Expected 1 or more arguments, but received 0"));

    row("- of one", R"({"-":[5]})", "-5.0");
    // Shows a true negation: subtracting from zero would give 0.0.
    row("- of zero", R"({"-":[0]})", "-0.0");
    row("- of a string", R"({"-":["5"]})",
        numericError("subtraction", "All arguments must be numbers"));
    row("- of two", R"({"-":[5,2]})", "3.0");
    row("- of a number and a string", R"({"-":[5,"2"]})",
        numericError("subtraction", "All arguments must be numbers"));
    row("- of three", R"({"-":[1,2,3]})",
        numericError("subtraction", "Expected 1 or 2 arguments, but received 3"));

    row("*", R"({"*":[2,3]})", "6.0");
    row("* of three", R"({"*":[2,3,0.5]})", "3.0");
    row("* of a string", R"({"*":[2,"3"]})",
        numericError("multiplication", "All arguments must be numbers"));
    row("* of one", R"({"*":[2]})",
        numericError("multiplication", "Expected 2 or more arguments, but received 1"));

    row("/", R"({"/":[1,4]})", "0.25");
    row("/ of integers", R"({"/":[6,3]})", "2.0");
    row("/ of a string", R"({"/":["6",3]})",
        numericError("division", "All arguments must be numbers"));
    row("/ with three", R"({"/":[1,2,3]})",
        numericError("division", "Expected 2 arguments, but received 3"));

    row("%", R"({"%":[7,3]})", "1");
    // The remainder takes the sign of the dividend, as in C++: -7 is -2*3 - 1.
    row("% of a negative dividend", R"({"%":[-7,3]})", "-1");
    row("% of a negative divisor", R"({"%":[7,-3]})", "1");
    // The stored kind decides, so 7.0 is refused although it is whole.
    row("% of a double", R"({"%":[7.0,3]})",
        numericError("modulo", "All arguments must be integers"));
    row("% of a string", R"({"%":[7,"3"]})",
        numericError("modulo", "All arguments must be integers"));
    // 4294967303 is 2^32 + 7, so the operand becomes 7 and the remainder 1; the full value would
    // leave 2.
    row("% on the low 32 bits", R"({"%":[4294967303,3]})", "1");
    // The low 32 bits are all ones, which is -1 as a signed int, and -1 % 2 is -1.
    row("% on the low 32 bits of a large unsigned", R"({"%":[18446744073709551615,2]})", "-1");
    row("% by zero", R"({"%":[7,0]})", numericError("modulo", "Division by zero"));
    // 4294967296 is 2^32 and becomes 0, so the zero check has to look at the narrowed divisor.
    row("% by a divisor whose low 32 bits are zero", R"({"%":[7,4294967296]})",
        numericError("modulo", "Division by zero"));
    // The quotient 2147483648 does not fit a 32-bit int, which makes the C++ operation undefined,
    // so this pair has to be caught before it is computed.
    row("% of the smallest 32-bit value by -1", R"({"%":[-2147483648,-1]})",
        numericError("modulo", "Result out of range"));
    row("% of the smallest 32-bit value by 1", R"({"%":[-2147483648,1]})", "0");
    row("% with one", R"({"%":[7]})",
        numericError("modulo", "Expected 2 arguments, but received 1"));
}

// An integer stays an integer where nothing makes it a double, and the
// computed integers are signed.
void TestJsonLogicNumeric::resultKinds_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<int>("kind");

    // The kinds are stored as int, which Qt Test can hold in a column and print without further
    // registration.
    const int signedKind = int(json::value_t::number_integer);
    const int unsignedKind = int(json::value_t::number_unsigned);
    const int doubleKind = int(json::value_t::number_float);
    QTest::newRow("%") << QByteArray(R"({"%":[7,3]})") << signedKind;
    QTest::newRow("+ of true") << QByteArray(R"({"+":[true]})") << signedKind;
    QTest::newRow("+ of an array") << QByteArray(R"({"+":[[1]]})") << signedKind;
    // The parser stores a non-negative integer as unsigned and a negative one as signed, and a
    // unary plus leaves that kind alone. min and max likewise hand back the argument itself.
    QTest::newRow("+ of an unsigned") << QByteArray(R"({"+":[7]})") << unsignedKind;
    QTest::newRow("+ of a signed") << QByteArray(R"({"+":[-7]})") << signedKind;
    // A string is converted through a double, so even "3" does not become an integer.
    QTest::newRow("+ of a whole string") << QByteArray(R"({"+":["3"]})") << doubleKind;
    QTest::newRow("+ of two") << QByteArray(R"({"+":[1,2]})") << doubleKind;
    QTest::newRow("- of one") << QByteArray(R"({"-":[5]})") << doubleKind;
    QTest::newRow("* of integers") << QByteArray(R"({"*":[2,3]})") << doubleKind;
    QTest::newRow("min of integers") << QByteArray(R"({"min":[3,1]})") << unsignedKind;
    QTest::newRow("max of a signed") << QByteArray(R"({"max":[-3,-1]})") << signedKind;
}

void TestJsonLogicNumeric::resultKinds()
{
    QFETCH(QByteArray, rule);
    QFETCH(int, kind);

    // Compares the kind, since a signed and an unsigned 1 are written alike.
    QCOMPARE(int(evaluate(rule.constData()).type()), kind);
}

// nlohmann::json writes infinity and NaN as null, so expected text could not tell these results
// apart.
void TestJsonLogicNumeric::divisionByZero()
{
    const json positive = evaluate(R"({"/":[1,0]})");
    const json negative = evaluate(R"({"/":[-1,0]})");
    const json notANumber = evaluate(R"({"/":[0,0]})");

    // The kind is tested first because get<double> throws on a value that is not a number, such as
    // a string.
    QVERIFY(positive.is_number_float() && std::isinf(positive.get<double>()));
    QVERIFY(positive.get<double>() > 0);
    QVERIFY(negative.is_number_float() && std::isinf(negative.get<double>()));
    QVERIFY(negative.get<double>() < 0);
    QVERIFY(notANumber.is_number_float() && std::isnan(notANumber.get<double>()));
    // The string conversion accepts "inf", so a cast can give infinity without any division.
    QVERIFY(std::isinf(evaluate(R"({"+":["inf"]})").get<double>()));
}

QTEST_GUILESS_MAIN(TestJsonLogicNumeric)
#include "tst_jsonlogicnumeric.moc"

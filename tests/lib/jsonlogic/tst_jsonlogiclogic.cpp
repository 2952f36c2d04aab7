/*
 * Pins down the branching, equality and boolean operators: which values count as true, which
 * conversions == makes, and which arguments are left unevaluated. Most expectations are rows of
 * rule, data and expected text, filled in by logicAndEquality_data and compared one by one in
 * logicAndEquality. Rules that must not evaluate an argument put a lookup of an absent member
 * there, so that evaluating it would turn the result into an error.
 */
#include "jsonlogicoutcome.h"

#include <QTest>

#include <string>

namespace {

// Builds the full error text, in which member is the name of the evaluator method that reports the
// error.
std::string logicError(const char *member, const char *message)
{
    return std::string("JsonLogicException: [json_logic::JsonLogic::") + member + "] " + message;
}

}

class TestJsonLogicLogic : public QObject
{
    Q_OBJECT

private slots:
    void logicAndEquality_data();
    void logicAndEquality() { compareJsonLogicRow(); }
};

void TestJsonLogicLogic::logicAndEquality_data()
{
    addJsonLogicColumns();
    const char *const none = "{}";
    // The count must be odd, since conditions and values come in pairs followed by one final
    // value; a single argument is refused as well.
    const std::string ifCount = logicError(
        "operation_logic_if", "Expected 3 or more odd number of arguments, but received ");

    addJsonLogicRow("if true", R"({"if":[true,"yes","no"]})", none, R"("yes")");
    addJsonLogicRow("if on an empty array", R"({"if":[[],"yes","no"]})", none, R"("no")");
    addJsonLogicRow("if, second condition", R"({"if":[false,1,{"==":[1,1]},2,3]})", none, "2");
    addJsonLogicRow("if, final value", R"({"if":[false,1,false,2,3]})", none, "3");
    // The string "0" is not empty and so counts as true, unlike the number 0. The chosen branch is
    // evaluated, giving the array that x holds.
    addJsonLogicRow("if, branches evaluated", R"({"if":[{"var":"c"},{"var":"x"},"no"]})",
                    R"({"c":"0","x":[1]})", "[1]");
    addJsonLogicRow("if, later values untouched", R"({"if":[true,"a",{"var":"nope"}]})", none,
                    R"("a")");
    addJsonLogicRow("if, value of a false condition untouched",
                    R"({"if":[false,{"var":"nope"},"b"]})", none, R"("b")");
    // The first condition holds, so neither the second condition nor its value is looked at.
    addJsonLogicRow("if, later conditions untouched", R"({"if":[1,"a",{"var":"nope"},"b","c"]})",
                    none, R"("a")");
    addJsonLogicRow("if with two arguments", R"({"if":[true,1]})", none, (ifCount + "2").c_str());
    addJsonLogicRow("if with one argument", R"({"if":[true]})", none, (ifCount + "1").c_str());
    addJsonLogicRow("if with none", R"({"if":[]})", none, (ifCount + "0").c_str());
    addJsonLogicRow("if with four", R"({"if":[1,2,3,4]})", none, (ifCount + "4").c_str());

    // Cases of == that end in a boolean. A string beside a number is read up to its numeric
    // prefix, so "2x3" equals 2 while "3x" gives 3 and does not. A one-element array equals the
    // number it holds, but [\"1\"] does not equal 1. As 64-bit patterns -1 and
    // 18446744073709551615 are the same, so a comparison that converts one to the type of the
    // other would wrongly call them equal. The string 1.0000000000000004 lies about 4.4e-16 above
    // 1, beyond the double epsilon of about 2.2e-16.
    const struct
    {
        const char *name;
        const char *rule;
        const char *expected;
    } equalities[] = {
        {"number and its string", R"({"==":[1,"1"]})", "true"},
        {"string and its number", R"({"==":["1",1]})", "true"},
        {"string with a blank and a fraction", R"({"==":[1," 1.0"]})", "true"},
        {"0 and false", R"({"==":[0,false]})", "true"},
        {"false and 0", R"({"==":[false,0]})", "true"},
        {"1 and true", R"({"==":[1,true]})", "true"},
        {"0.0 and false", R"({"==":[0.0,false]})", "true"},
        {"0 and an empty array", R"({"==":[0,[]]})", "true"},
        {"number and its one-element array", R"({"==":[5,[5]]})", "true"},
        {"one-element array and its number", R"({"==":[[5],5]})", "true"},
        {"null and null", R"({"==":[null,null]})", "true"},
        {"objects by value", R"({"==":[{"a":1},{"a":1.0}]})", "true"},
        {"integer and double", R"({"==":[2,2.0]})", "true"},
        {"hexadecimal string", R"({"==":[16,"0x10"]})", "true"},
        {"2 and true", R"({"==":[2,true]})", "false"},
        {"null and 0", R"({"==":[null,0]})", "false"},
        {"string and true", R"({"==":["1",true]})", "false"},
        {"number and a two-element array", R"({"==":[1,[1,1]]})", "false"},
        {"one-element array of a string", R"({"==":[1,["1"]]})", "false"},
        {"number and a string that differs", R"({"==":[2,"3x"]})", "false"},
        {"number and a string's numeric prefix", R"({"==":[2,"2x3"]})", "true"},
        {"within the double epsilon", R"({"==":[0.1,"0.1000000000000000055"]})", "true"},
        {"beyond the double epsilon", R"({"==":[1,"1.0000000000000004"]})", "false"},
        {"strings compared as they are", R"({"==":["abc","abd"]})", "false"},
        {"strings of the same number", R"({"==":["1","1.0"]})", "false"},
        {"evaluated arguments", R"({"==":[{"var":"a"},{"var":"b"}]})", "true"},
        {"negative and large unsigned", R"({"==":[-1,18446744073709551615]})", "false"},
        {"large unsigned in an array", R"({"==":[[18446744073709551615],-1]})", "false"},
        {"unsigned and signed of one value", R"({"==":[5,{"-":[0,-5]}]})", "true"},
    };
    // The rows share this data, though only the one with evaluated arguments reads it.
    for (const auto &row : equalities)
        addJsonLogicRow(row.name, row.rule, R"({"a":3,"b":"3"})", row.expected);
    // The failed conversion surfaces as the standard exception, not as a JsonLogicException.
    addJsonLogicRow("number and text", R"({"==":[1,"abc"]})", none,
                    "std::invalid_argument: invalid stod argument");
    addJsonLogicRow("text and number", R"({"==":["abc",1]})", none,
                    "std::invalid_argument: invalid stod argument");
    // The empty string has no digits to convert, so it is an error here and not equal to 0.
    addJsonLogicRow("0 and the empty string", R"({"==":[0,""]})", none,
                    "std::invalid_argument: invalid stod argument");
    addJsonLogicRow("number beyond the double range", R"({"==":[1,"1e999"]})", none,
                    "std::out_of_range: stod argument out of range");
    addJsonLogicRow("== with three arguments", R"({"==":[1,1,1]})", none,
                    logicError("operation_logic_abstract_equal",
                               "Expected 2 arguments, but received 3")
                        .c_str());

    // Strict equality still compares numbers by value, so an integer equals a double of the same
    // value, also inside arrays. What it leaves out is the conversion between kinds such as string
    // and number.
    addJsonLogicRow("=== across numeric kinds", R"({"===":[1,1.0]})", none, "true");
    addJsonLogicRow("=== number and string", R"({"===":[1,"1"]})", none, "false");
    addJsonLogicRow("=== 0 and false", R"({"===":[0,false]})", none, "false");
    addJsonLogicRow("=== arrays", R"({"===":[[1,{"a":"x"}],[1.0,{"a":"x"}]]})", none, "true");
    addJsonLogicRow("=== negative and large unsigned", R"({"===":[-1,18446744073709551615]})",
                    none, "false");
    // 18446744073709551614 has the same 64 bits as -2. The numbers sit inside an array in an
    // object, so the sign has to be respected at every depth.
    addJsonLogicRow("=== members of negative and large unsigned",
                    R"({"===":[{"a":[-2]},{"a":[18446744073709551614]}]})", none, "false");
    addJsonLogicRow("=== objects of other keys", R"({"===":[{"a":1},{"b":1}]})", none, "false");
    addJsonLogicRow("!== number and string", R"({"!==":[1,"1"]})", none, "true");
    addJsonLogicRow("!= number and its string", R"({"!=":[1,"1"]})", none, "false");
    addJsonLogicRow("!= passes the conversion error", R"({"!=":[1,"abc"]})", none,
                    "std::invalid_argument: invalid stod argument");
    // The message names the method of != itself, not that of ==.
    addJsonLogicRow("!= with three arguments", R"({"!=":[1,2,3]})", none,
                    logicError("operation_logic_abstract_different",
                               "Expected 2 arguments, but received 3")
                        .c_str());
    addJsonLogicRow("!== with one argument", R"({"!==":[1]})", none,
                    logicError("operation_logic_strict_different",
                               "Expected 2 arguments, but received 1")
                        .c_str());

    addJsonLogicRow("! of an empty array", R"({"!":[[]]})", none, "true");
    // An object is expected to count as false even when it has a member.
    addJsonLogicRow("! of an object", R"({"!":[{"a":1}]})", none, "true");
    addJsonLogicRow("! of 0", R"({"!":[0]})", none, "true");
    addJsonLogicRow("!! of the digit 0", R"({"!!":["0"]})", none, "true");
    // The argument becomes [0], which counts as true because it is not empty; the value of its
    // element plays no part.
    addJsonLogicRow("!! of an evaluated array", R"({"!!":[[{"var":"n"}]]})", R"({"n":0})", "true");
    // An argument given without an array is treated as a list of one.
    addJsonLogicRow("! of a single argument", R"({"!":true})", none, "false");
    addJsonLogicRow(
        "! with two arguments", R"({"!":[1,2]})", none,
        logicError("operation_logic_not", "Expected 1 argument, but received 2").c_str());
    addJsonLogicRow(
        "!! with two arguments", R"({"!!":[1,2]})", none,
        logicError("operation_logic_truthy", "Expected 1 argument, but received 2").c_str());

    // With no operand to decide, and gives true and or gives false.
    addJsonLogicRow("and of nothing", R"({"and":[]})", none, "true");
    addJsonLogicRow("or of nothing", R"({"or":[]})", none, "false");
    // The result is a boolean and not the deciding operand: this gives true, not "a".
    addJsonLogicRow("and gives a boolean", R"({"and":[1,"a"]})", none, "true");
    addJsonLogicRow("or gives a boolean", R"({"or":[0,"a"]})", none, "true");
    addJsonLogicRow("and of falsy values", R"({"and":[1,[]]})", none, "false");
    addJsonLogicRow("or of falsy values", R"({"or":[0,"",null,{}]})", none, "false");
    addJsonLogicRow("and stops at the first falsy value", R"({"and":[false,{"var":"nope"}]})",
                    none, "false");
    addJsonLogicRow("or stops at the first truthy value", R"({"or":[true,{"var":"nope"}]})", none,
                    "true");
    // Counterpart of the two rows before it: true does not settle an and, so the next operand is
    // evaluated and its error comes through.
    addJsonLogicRow("and reaches a missing path", R"({"and":[true,{"var":"nope"}]})", none,
                    logicError("operation_data_var",
                               "Data object does not contain specified member nope")
                        .c_str());
}

QTEST_GUILESS_MAIN(TestJsonLogicLogic)
#include "tst_jsonlogiclogic.moc"

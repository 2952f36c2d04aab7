/*
 * Pins down how rules read their data: path lookup with var, and the lists that missing and
 * missing_some give back. Each row holds a name, a rule, the data and the expected text, which is
 * either a JSON value or an error message. Qt Test calls dataAccess_data first to fill the table,
 * then runs dataAccess once for each row. The rows share one small document, whose members are
 * chosen to tell close cases apart.
 */
#include "jsonlogicoutcome.h"

#include <QTest>

namespace {

// Member "0" looks like an index and c holds null, so a null value can be told from an absent
// member.
const char *const Data = R"({"a":{"b":[10,20,{"c":null}]},"0":"zero","s":"text"})";
// The same document with its keys sorted, the order in which nlohmann::json writes an object.
const char *const WholeData = R"({"0":"zero","a":{"b":[10,20,{"c":null}]},"s":"text"})";
const char *const VarError = "JsonLogicException: [json_logic::JsonLogic::operation_data_var] ";

std::string varError(const char *message)
{
    return std::string(VarError) + message;
}

}

class TestJsonLogicData : public QObject
{
    Q_OBJECT

private slots:
    void dataAccess_data();
    void dataAccess() { compareJsonLogicRow(); }
};

void TestJsonLogicData::dataAccess_data()
{
    addJsonLogicColumns();
    const std::string outOfBounds = varError("Array index out of bounds");
    const std::string notArray = varError("Data object is not an array, but index was provided");
    const std::string countError = varError("Expected 1 or 2 arguments, but received ");

    addJsonLogicRow("array element", R"({"var":"a.b.1"})", Data, "20");
    addJsonLogicRow("member holding null", R"({"var":"a.b.2.c"})", Data, "null");
    addJsonLogicRow("empty path", R"({"var":""})", Data, WholeData);
    addJsonLogicRow("lone dot", R"({"var":"."})", Data, WholeData);
    addJsonLogicRow("leading dot", R"({"var":".a"})", Data, WholeData);
    // An empty segment stops the walk at the value reached so far: here a as a whole, and b is not
    // looked up. With a leading dot that value is the whole data.
    addJsonLogicRow("empty segment ends the walk", R"({"var":"a..b"})", Data,
                    R"({"b":[10,20,{"c":null}]})");
    addJsonLogicRow("trailing dot", R"({"var":"s."})", Data, R"("text")");
    addJsonLogicRow("index past the end", R"({"var":"a.b.5"})", Data, outOfBounds.c_str());
    // A negative number is still read as an index and fails the bounds check; it does not count
    // from the end.
    addJsonLogicRow("negative index", R"({"var":"a.b.-1"})", Data, outOfBounds.c_str());
    addJsonLogicRow("index past the end, default", R"({"var":["a.b.5",99]})", Data, "99");
    // Data does have a member "0", but a segment that reads as a number is taken as an index, and
    // the top level is an object.
    addJsonLogicRow("member 0 is read as an index", R"({"var":"0"})", Data, notArray.c_str());
    addJsonLogicRow("index into a string", R"({"var":"s.0"})", Data, notArray.c_str());
    // The temporary string lives until the end of this statement, so the pointer is valid only
    // during the call.
    addJsonLogicRow("missing member", R"({"var":"x"})", Data,
                    varError("Data object does not contain specified member x").c_str());
    addJsonLogicRow("missing member of an array", R"({"var":"a.b.c"})", Data,
                    varError("Data object does not contain specified member c").c_str());
    addJsonLogicRow("default evaluated against the whole data", R"({"var":["x",{"var":"a.b.0"}]})",
                    Data, "10");
    // The error names y, not x: a failure in the default replaces the one that led to it.
    addJsonLogicRow("failing default", R"({"var":["x",{"var":"y"}]})", Data,
                    varError("Data object does not contain specified member y").c_str());
    addJsonLogicRow("index beyond 32 bits", R"({"var":"a.b.99999999999"})", Data,
                    "JsonLogicException: stoi argument out of range");
    addJsonLogicRow("index beyond 32 bits, default", R"({"var":["a.b.99999999999","d"]})", Data,
                    R"("d")");
    addJsonLogicRow("number path", R"({"var":5})", Data,
                    "json::exception: [json.exception.type_error.302] type must be string, "
                    "but is number");
    addJsonLogicRow("null path", R"({"var":null})", Data,
                    "json::exception: [json.exception.type_error.302] type must be string, "
                    "but is null");
    // A default stands in for a failed lookup, not for a path of the wrong type.
    addJsonLogicRow("number path despite a default", R"({"var":[5,1]})", Data,
                    "json::exception: [json.exception.type_error.302] type must be string, "
                    "but is number");
    addJsonLogicRow("no argument", R"({"var":[]})", Data, (countError + "0").c_str());
    addJsonLogicRow("three arguments", R"({"var":["a",1,2]})", Data, (countError + "3").c_str());

    // An index is read as std::stoi reads one: blanks first, a sign, the rest ignored.
    const char *const list = R"({"xs":[10,20]})";
    addJsonLogicRow("index after a blank", R"({"var":"xs. 1"})", list, "20");
    addJsonLogicRow("index with a plus sign", R"({"var":"xs.+1"})", list, "20");
    addJsonLogicRow("index followed by letters", R"({"var":"xs.1x"})", list, "20");
    addJsonLogicRow("index with a leading zero", R"({"var":"xs.01"})", list, "20");
    // No number can be read from the start of x1, so it is taken as a member name.
    addJsonLogicRow("letters before the digits", R"({"var":"xs.x1"})", list,
                    varError("Data object does not contain specified member x1").c_str());
    // 2147483647 still fits a 32-bit int, so the bounds check rejects it and not the conversion,
    // as happens with 99999999999.
    addJsonLogicRow("largest 32-bit index", R"({"var":"xs.2147483647"})", list,
                    outOfBounds.c_str());

    const std::string missingCount = "JsonLogicException: [json_logic::JsonLogic::operation_data_"
                                     "missing] Expected 1 or more arguments, but received 0";
    // a and s are found; the other two come back in sorted order, not in the order of the
    // arguments.
    addJsonLogicRow("missing, sorted and once each", R"({"missing":["x","a","a.b.9","a","s"]})",
                    Data, R"(["a.b.9","x"])");
    addJsonLogicRow("missing, paths in an array are skipped", R"({"missing":[["x"]]})", Data,
                    "[]");
    // The var rule is skipped without being evaluated; x is absent, so evaluating it would end in
    // an error.
    addJsonLogicRow("missing, other arguments skipped", R"({"missing":[1,null,{"var":"x"},"y"]})",
                    Data, R"(["y"])");
    // The paths "" and ".x" lead to the whole data, as they do for var, and so count as found.
    addJsonLogicRow("missing, nothing missing", R"({"missing":["a","s","",".x"]})", Data, "[]");
    addJsonLogicRow("missing, over an array", R"({"missing":["a.b.2.c","0.x","0",""]})", "[1]",
                    R"(["0.x","a.b.2.c"])");
    addJsonLogicRow("missing, no argument", R"({"missing":[]})", Data, missingCount.c_str());

    const std::string someError =
        "JsonLogicException: [json_logic::JsonLogic::operation_data_missing_some] ";
    addJsonLogicRow("missing_some, minimum met", R"({"missing_some":[1,["a","x","y"]]})", Data,
                    "[]");
    addJsonLogicRow("missing_some, minimum not met", R"({"missing_some":[2,["a","x","y"]]})", Data,
                    R"(["x","y"])");
    // Only one distinct path is found, which is below 2. If the repeated a counted twice, the
    // result would be empty.
    addJsonLogicRow("missing_some, a found path counts once",
                    R"({"missing_some":[2,["a","a","x"]]})", Data, R"(["x"])");
    addJsonLogicRow("missing_some, zero minimum", R"({"missing_some":[0,["x"]]})", Data, "[]");
    addJsonLogicRow("missing_some, double minimum", R"({"missing_some":[1.5,["a","s","x"]]})",
                    Data, "[]");
    // This row and the null one agree with the order nlohmann::json gives to values of different
    // kinds: null below numbers, numbers below strings.
    addJsonLogicRow("missing_some, string minimum never met",
                    R"({"missing_some":["1",["a","x"]]})", Data, R"(["x"])");
    addJsonLogicRow("missing_some, null minimum always met", R"({"missing_some":[null,["x"]]})",
                    Data, "[]");
    // Evaluated, the minimum would be 0 and the result empty. The expected x shows that the rule
    // object itself is compared.
    addJsonLogicRow("missing_some, minimum not evaluated",
                    R"({"missing_some":[{"var":"n"},["a","x"]]})", R"({"a":1,"n":0})", R"(["x"])");
    addJsonLogicRow("missing_some, paths not an array", R"({"missing_some":[1,"a"]})", Data,
                    (someError + "Second argument must be an array").c_str());
    addJsonLogicRow("missing_some, one argument", R"({"missing_some":[1]})", Data,
                    (someError + "Expected 2 arguments, but received 1").c_str());
}

// Runs the slots under a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestJsonLogicData)
#include "tst_jsonlogicdata.moc"

#include "jsonlogic/jsonlogic.h"
#include "jsonlogic/truthy.h"
#include "jsonlogicoutcome.h"
#include "rules/xaptbodypredicateplan.h"
#include "rules/xaptevaluatorlock.h"
#include "rules/xaptruleengine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

const QString BodyField = QStringLiteral("request_body");
const qsizetype BrowserChunk = 65536;

// How a test hands the body to the plan.
enum class Feeding { Whole, ByteByByte, Random, BrowserChunks };

const QList<std::pair<const char *, Feeding>> Feedings = {
    {"whole", Feeding::Whole},
    {"byte by byte", Feeding::ByteByByte},
    {"random chunks", Feeding::Random},
    {"65536-byte chunks", Feeding::BrowserChunks},
};

void feedBody(XAPTBodyPredicatePlan &plan, const QByteArray &body, Feeding feeding)
{
    // Seeded by the body, so a failing row fails the same way each run.
    QRandomGenerator random(quint32(qHash(body)));
    qsizetype at = 0;
    while (at < body.size()) {
        qsizetype size = body.size() - at;
        if (feeding == Feeding::ByteByByte)
            size = 1;
        else if (feeding == Feeding::BrowserChunks)
            size = std::min(size, BrowserChunk);
        else if (feeding == Feeding::Random)
            size = std::min<qsizetype>(size, random.bounded(1, int(body.size() / 3 + 2)));
        plan.feed(QByteArrayView(body).sliced(at, size));
        at += size;
    }
}

// A JSON text of a test row; a bad row stops the test at once.
QJsonValue jsonValue(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in a test row: %s", text.constData());
    return document.array().first();
}

// The evaluator's value for a Qt JSON value, through text as rule evaluation converts it.
nlohmann::json logicOf(const QJsonValue &value)
{
    return parseJson(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).at(0);
}

// Whether the conditions hold for a context, evaluated as rules are.
bool holds(const nlohmann::json &logic, const nlohmann::json &context)
{
    const QMutexLocker locker(&evaluatorLock());
    return json_logic::truthy(json_logic::JsonLogic::GetInstance()->apply(logic, context));
}

// A context beside the body, so that conditions may mix the body with other fields.
nlohmann::json contextWithBody(const QByteArray &body)
{
    return {{"request_method", "POST"}, {"request_body", QString::fromUtf8(body).toStdString()}};
}

// The conditions answered from a plan fed the body, evaluated against the
// context of a finished inspection, which holds no body text.
bool planAnswer(const QByteArray &conditions, const QByteArray &body, Feeding feeding, bool *ok)
{
    XAPTBodyPredicatePlan plan;
    plan.build(jsonValue(conditions), BodyField);
    feedBody(plan, body, feeding);
    const QJsonValue rewritten = plan.rewriter(BodyField)(jsonValue(conditions), ok);
    return *ok && holds(logicOf(rewritten), contextWithBody(QByteArray()));
}

QByteArray filler(char byte, qsizetype count)
{
    return QByteArray(count, byte);
}

// Conditions of one binary operation on the body and a literal (JSON-quoted).
QByteArray bodyOperation(const char *name, const QByteArray &literal, bool literalFirst = false)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{QString::fromUtf8(literal)})
                                  .toJson(QJsonDocument::Compact)
                                  .chopped(1)
                                  .mid(1);
    const QByteArray reference = R"({"var":"request_body"})";
    const QByteArray operands = literalFirst ? quoted + "," + reference : reference + "," + quoted;
    return "{\"" + QByteArray(name) + "\":[" + operands + "]}";
}

struct AnswerCase
{
    const char *name;
    QByteArray conditions;
    QByteArray body;
    bool expected;
};

QList<AnswerCase> answerCases()
{
    // Longer than one browser chunk, with a literal across the first chunk border.
    const QByteArray large = filler('x', BrowserChunk - 6) + "needle" + filler('y', 70000);
    return {
        {"in found", bodyOperation("in", "needle", true), "hay needle hay", true},
        {"in absent", bodyOperation("in", "needle", true), "hay needl hay", false},
        {"in overlapping repeat", bodyOperation("in", "aab", true), "aaab", true},
        {"in overlapping pattern", bodyOperation("in", "abac", true), "ababac", true},
        {"in restart after near miss", bodyOperation("in", "abcabd", true), "abcabcabd", true},
        {"in near miss only", bodyOperation("in", "abcabd", true), "abcabcab", false},
        {"in empty literal, empty body", bodyOperation("in", "", true), "", true},
        {"in empty literal", bodyOperation("in", "", true), "abc", true},
        {"in two-byte letter", bodyOperation("in", "é", true), "café", true},
        {"in two-byte letter not its base", bodyOperation("in", "é", true), "cafe", false},
        {"in across the chunk border", bodyOperation("in", "needle", true), large, true},
        {"starts_with", bodyOperation("starts_with", "hay"), "hay needle", true},
        {"starts_with elsewhere only", bodyOperation("starts_with", "needle"), "hay needle",
         false},
        {"starts_with longer than the body", bodyOperation("starts_with", "hay!"), "hay", false},
        {"starts_with empty literal", bodyOperation("starts_with", ""), "", true},
        {"starts_with large body", bodyOperation("starts_with", "xxxx"), large, true},
        {"ends_with", bodyOperation("ends_with", "hay"), "needle hay", true},
        {"ends_with elsewhere only", bodyOperation("ends_with", "needle"), "needle hay", false},
        {"ends_with longer than the body", bodyOperation("ends_with", "!hay"), "hay", false},
        {"ends_with empty literal", bodyOperation("ends_with", ""), "abc", true},
        {"ends_with large body", bodyOperation("ends_with", "yyyyy"), large, true},
        {"ends_with not the large body's middle", bodyOperation("ends_with", "needle"), large,
         false},
        {"regex found", bodyOperation("regex", "ne+dle"), "hay neeedle hay", true},
        {"regex absent", bodyOperation("regex", "ne+dle"), "hay ndle hay", false},
        {"regex case-sensitive", bodyOperation("regex", "NEEDLE"), "needle", false},
        {"regex inline case", bodyOperation("regex", "(?i)NEEDLE"), "needle", true},
        {"regex dot short of a line break", bodyOperation("regex", "a.b"), "a\nb", false},
        {"regex two-byte letter", bodyOperation("regex", "caf\u00e9s?$"), "un café", true},
        {"regex four-byte character as one", bodyOperation("regex", "x.y"), "x\xF0\x9F\x98\x80y",
         true},
        {"regex character class over letters", bodyOperation("regex", "^\\p{L}+ \\p{L}+"),
         "Größe Maß", true},
        // Decided by what follows, even where the text fed so far ends.
        {"regex end anchor, the body goes on", bodyOperation("regex", "abc$"), "xabcd", false},
        {"regex end anchor at the body's end", bodyOperation("regex", "abc$"), "xabcdabc", true},
        {"regex word boundary, the word goes on", bodyOperation("regex", "abc\\b"), "abcd", false},
        {"regex word boundary", bodyOperation("regex", "abc\\b"), "abcd abc.", true},
        {"regex lookahead, refused later", bodyOperation("regex", "abc(?!d)"), "abcd", false},
        {"regex greedy run to the body's end", bodyOperation("regex", "^a+$"), "aaaa", true},
        {"regex greedy run broken at the end", bodyOperation("regex", "^a+$"), "aaab", false},
        // What the plan drops of text where nothing can start a match must
        // neither let "^" match later nor blind a look-behind.
        {"regex start anchor, later in the body", bodyOperation("regex", "^ab"),
         filler('x', 3000) + "ab", false},
        {"regex start anchor at the body's start", bodyOperation("regex", "^ab"),
         "ab" + filler('x', 3000), true},
        {"regex look-behind over earlier text", bodyOperation("regex", "(?<=key=)\\d+"),
         filler('z', 3000) + "key=42", true},
        {"regex word boundary after a long word", bodyOperation("regex", "\\bab"),
         filler('x', 3000) + "ab", false},
        {"regex pattern of 1025 characters", bodyOperation("regex", filler('a', 1025)),
         filler('a', 1025), false},
        {"regex nested repetition", bodyOperation("regex", "(a+)+b"), "aaab", false},
        {"regex unbalanced group", bodyOperation("regex", "(ab"), "(ab", false},
        {"regex group repeated once", bodyOperation("regex", "(ab)+c"), "ababc", true},
        {"regex across the chunk border", bodyOperation("regex", "x{3}ne{2}dle"), large, true},
        {"== equal", bodyOperation("==", "abc"), "abc", true},
        {"== literal first", bodyOperation("==", "abc", true), "abc", true},
        {"== one byte off", bodyOperation("==", "abd"), "abc", false},
        {"== literal longer", bodyOperation("==", "abcd"), "abc", false},
        {"== body longer", bodyOperation("==", "ab"), "abc", false},
        {"== empty literal, empty body", bodyOperation("==", ""), "", true},
        {"== empty literal", bodyOperation("==", ""), "a", false},
        {"== large body", bodyOperation("==", large), large, true},
        {"== large body less its last byte", bodyOperation("==", large.chopped(1)), large, false},
        {"!= equal", bodyOperation("!=", "abc"), "abc", false},
        {"!= literal first", bodyOperation("!=", "abd", true), "abc", true},
        {"!= empty literal, empty body", bodyOperation("!=", ""), "", false},
        {"!= empty literal", bodyOperation("!=", ""), "a", true},
        {"bare reference", R"({"var":"request_body"})", "a", true},
        {"bare reference, empty body", R"({"var":"request_body"})", "", false},
        {"not of the bare reference", R"({"!":{"var":"request_body"}})", "", true},
        {"not of a predicate", R"({"!":[{"in":["x",{"var":"request_body"}]}]})", "abc", true},
        {"and of predicates",
         R"({"and":[{"in":["b",{"var":"request_body"}]},{"starts_with":[{"var":"request_body"},"a"]}]})",
         "abc", true},
        {"or of predicates",
         R"({"or":[{"in":["z",{"var":"request_body"}]},{"ends_with":[{"var":"request_body"},"c"]}]})",
         "abc", true},
        {"if on a predicate",
         R"({"if":[{"in":["z",{"var":"request_body"}]},false,{"var":"request_body"}]})", "abc",
         true},
        {"predicate beside another field",
         R"({"and":[{"in":["b",{"var":"request_body"}]},{"==":[{"var":"request_method"},"POST"]}]})",
         "abc", true},
        {"other field only", R"({"==":[{"var":"request_method"},"GET"]})", "abc", false},
    };
}

} // namespace

class TestXAPTBodyPredicatePlan : public QObject
{
    Q_OBJECT

private slots:
    void answersAsTheWholeBody_data();
    void answersAsTheWholeBody();
    void emptyBody_data();
    void emptyBody();
    void unansweredForms_data();
    void unansweredForms();
    void fieldsShareOnePlan();
    void expressionSeesEveryByte_data();
    void expressionSeesEveryByte();
    void pendingMatchBeyondTheWindowCountsAsFound_data();
    void pendingMatchBeyondTheWindowCountsAsFound();
    void memoryStaysWithinTheWindows();

private:
    // Adds the extra operators to the evaluator, as the first engine of a process does.
    const XAPTRuleEngine m_engine;
};

void TestXAPTBodyPredicatePlan::answersAsTheWholeBody_data()
{
    QTest::addColumn<QByteArray>("conditions");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("feeding");
    QTest::addColumn<bool>("expected");
    for (const AnswerCase &row : answerCases()) {
        for (const auto &[feedingName, feeding] : Feedings)
            QTest::addRow("%s, %s", row.name, feedingName)
                << row.conditions << row.body << int(feeding) << row.expected;
    }
}

void TestXAPTBodyPredicatePlan::answersAsTheWholeBody()
{
    QFETCH(QByteArray, conditions);
    QFETCH(QByteArray, body);
    QFETCH(int, feeding);
    QFETCH(bool, expected);
    // The row itself, checked by evaluating the conditions over the whole body.
    QCOMPARE(holds(parseJson(conditions), contextWithBody(body)), expected);
    bool ok = true;
    QCOMPARE(planAnswer(conditions, body, Feeding(feeding), &ok), expected);
    QVERIFY(ok);
}

void TestXAPTBodyPredicatePlan::emptyBody_data()
{
    QTest::addColumn<QByteArray>("conditions");
    QTest::addColumn<bool>("expected");
    QTest::newRow("bare reference") << QByteArray(R"({"var":"request_body"})") << false;
    QTest::newRow("in empty literal") << bodyOperation("in", "", true) << true;
    QTest::newRow("in literal") << bodyOperation("in", "a", true) << false;
    QTest::newRow("starts_with empty literal") << bodyOperation("starts_with", "") << true;
    QTest::newRow("starts_with literal") << bodyOperation("starts_with", "a") << false;
    QTest::newRow("ends_with empty literal") << bodyOperation("ends_with", "") << true;
    QTest::newRow("== empty literal") << bodyOperation("==", "") << true;
    QTest::newRow("!= empty literal") << bodyOperation("!=", "") << false;
    QTest::newRow("!= literal") << bodyOperation("!=", "a") << true;
    QTest::newRow("regex matching the empty text") << bodyOperation("regex", "^x*$") << true;
    QTest::newRow("regex") << bodyOperation("regex", "x") << false;
}

void TestXAPTBodyPredicatePlan::emptyBody()
{
    QFETCH(QByteArray, conditions);
    QFETCH(bool, expected);
    XAPTBodyPredicatePlan plan;
    plan.build(jsonValue(conditions), BodyField);
    plan.feed(QByteArrayView());
    plan.feed(QByteArrayView("", 0));
    QCOMPARE(plan.total(), 0);
    bool ok = true;
    const QJsonValue rewritten = plan.rewritten(jsonValue(conditions), BodyField, &ok);
    QVERIFY(ok);
    QCOMPARE(holds(logicOf(rewritten), contextWithBody(QByteArray())), expected);
}

void TestXAPTBodyPredicatePlan::unansweredForms_data()
{
    QTest::addColumn<QByteArray>("conditions");
    QTest::addColumn<bool>("supported");
    // What the rewritten conditions give for a body that holds "abc".
    QTest::addColumn<bool>("expected");
    QTest::newRow("in reversed") << QByteArray(R"({"in":[{"var":"request_body"},"abc"]})") << false
                                 << false;
    QTest::newRow("regex reversed")
        << QByteArray(R"({"regex":["abc",{"var":"request_body"}]})") << false << false;
    QTest::newRow("starts_with reversed")
        << QByteArray(R"({"starts_with":["abc",{"var":"request_body"}]})") << false << false;
    QTest::newRow("!! of the reference")
        << QByteArray(R"({"!!":[{"var":"request_body"}]})") << false << false;
    QTest::newRow("!! of the reference, no list")
        << QByteArray(R"({"!!":{"var":"request_body"}})") << false << false;
    QTest::newRow("in with a number")
        << QByteArray(R"({"in":[5,{"var":"request_body"}]})") << false << false;
    QTest::newRow("== with a number")
        << QByteArray(R"({"==":[{"var":"request_body"},0]})") << false << false;
    QTest::newRow("literal from another field")
        << QByteArray(R"({"in":[{"var":"request_method"},{"var":"request_body"}]})") << false
        << false;
    QTest::newRow("other operation")
        << QByteArray(R"({"cat":[{"var":"request_body"},"x"]})") << false << false;
    QTest::newRow("deep inside an and")
        << QByteArray(R"({"and":[true,{"or":[{"!!":{"var":"request_body"}}]}]})") << false
        << false;
    // Not a reference for the plan: read from the context, which holds no body text.
    QTest::newRow("array form of var")
        << QByteArray(R"({"in":["abc",{"var":["request_body"]}]})") << true << false;
    QTest::newRow("array form, bare")
        << QByteArray(R"({"var":["request_body"]})") << true << false;
    QTest::newRow("another name") << QByteArray(R"({"in":["abc",{"var":"Request_Body"}]})") << true
                                  << false;
}

void TestXAPTBodyPredicatePlan::unansweredForms()
{
    QFETCH(QByteArray, conditions);
    QFETCH(bool, supported);
    QFETCH(bool, expected);
    XAPTBodyPredicatePlan plan;
    plan.build(jsonValue(conditions), BodyField);
    plan.feed("abc");
    bool ok = true;
    const QJsonValue rewritten = plan.rewritten(jsonValue(conditions), BodyField, &ok);
    QCOMPARE(ok, supported);
    const nlohmann::json context = {
        {"request_method", "POST"}, {"request_body", ""}, {"Request_Body", ""}};
    QCOMPARE(holds(logicOf(rewritten), context), expected);
    // A flag already down stays down and answers nothing more.
    ok = false;
    QCOMPARE(plan.rewritten(jsonValue(conditions), BodyField, &ok), QJsonValue(false));
    QVERIFY(!ok);
}

void TestXAPTBodyPredicatePlan::fieldsShareOnePlan()
{
    XAPTBodyPredicatePlan plan;
    plan.build(jsonValue(bodyOperation("in", "alpha", true)), BodyField);
    const QString script = QStringLiteral("script_content");
    plan.build(jsonValue(R"({"regex":[{"var":"script_content"},"be+ta"]})"), script);
    plan.feed("alpha beeta");
    bool ok = true;
    // Either field's predicates find what the other one's rules entered.
    QCOMPARE(plan.rewritten(jsonValue(R"({"in":["alpha",{"var":"script_content"}]})"), script,
                            &ok),
             QJsonValue(true));
    QCOMPARE(plan.rewritten(jsonValue(bodyOperation("regex", "be+ta")), BodyField, &ok),
             QJsonValue(true));
    // A rewriter leaves the other field's references to the context.
    const QJsonValue other = jsonValue(R"({"in":["alpha",{"var":"script_content"}]})");
    QCOMPARE(plan.rewritten(other, BodyField, &ok), other);
    // A literal that no rule entered was not looked for.
    QCOMPARE(plan.rewritten(jsonValue(bodyOperation("in", "beeta", true)), BodyField, &ok),
             QJsonValue(false));
    QVERIFY(ok);
}

void TestXAPTBodyPredicatePlan::expressionSeesEveryByte_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("feeding");
    const QList<std::pair<const char *, std::pair<QByteArray, QByteArray>>> rows = {
        {"match after three chunks", {"ne+dle$", filler('x', 3 * BrowserChunk) + "needle"}},
        // Its bytes straddle the first chunk border and reach the expression whole.
        {"two-byte letter across the chunk border",
         {"aéb", filler('a', BrowserChunk - 1) + "é" + filler('b', 10)}},
    };
    for (const auto &[name, row] : rows) {
        for (const auto &[feedingName, feeding] : Feedings)
            QTest::addRow("%s, %s", name, feedingName) << row.first << row.second << int(feeding);
    }
}

void TestXAPTBodyPredicatePlan::expressionSeesEveryByte()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QByteArray, body);
    QFETCH(int, feeding);
    const QByteArray conditions = bodyOperation("regex", pattern);
    bool ok = true;
    QVERIFY(planAnswer(conditions, body, Feeding(feeding), &ok));
    QVERIFY(ok);
    // The "regex" operator looks at a text's first 65536 bytes only.
    QVERIFY(!holds(parseJson(conditions), contextWithBody(body)));
}

void TestXAPTBodyPredicatePlan::pendingMatchBeyondTheWindowCountsAsFound_data()
{
    QTest::addColumn<qsizetype>("pending");
    QTest::addColumn<bool>("expected");
    QTest::newRow("window full") << XAPTBodyPredicatePlan::MaxWindowCharacters << false;
    QTest::newRow("one beyond") << XAPTBodyPredicatePlan::MaxWindowCharacters + 1 << true;
    QTest::newRow("far beyond") << 3 * XAPTBodyPredicatePlan::MaxWindowCharacters << true;
}

void TestXAPTBodyPredicatePlan::pendingMatchBeyondTheWindowCountsAsFound()
{
    QFETCH(qsizetype, pending);
    QFETCH(bool, expected);
    // "<" opens a match that only a ">" completes: it stays pending from the
    // first byte of the body.
    const QByteArray body = "<" + filler('b', pending - 1);
    const QByteArray conditions = bodyOperation("regex", "<[^>]*>");
    XAPTBodyPredicatePlan plan;
    plan.build(jsonValue(conditions), BodyField);
    feedBody(plan, body, Feeding::BrowserChunks);
    bool ok = true;
    QCOMPARE(plan.rewritten(jsonValue(conditions), BodyField, &ok), QJsonValue(expected));
    QVERIFY(ok);
    QVERIFY(!holds(parseJson(conditions), contextWithBody(body)));
}

void TestXAPTBodyPredicatePlan::memoryStaysWithinTheWindows()
{
    const QByteArray conditions = R"({"and":[
        {"in":["alpha",{"var":"request_body"}]}, {"in":["c <defga",{"var":"request_body"}]},
        {"starts_with":[{"var":"request_body"},")"
                                  + filler('p', 300) + R"("]},
        {"ends_with":[{"var":"request_body"},")"
                                  + filler('s', 500) + R"("]},
        {"regex":[{"var":"request_body"},"never[0-9]"]},
        {"regex":[{"var":"request_body"},"<[^>]{0,20}>"]}]})";
    XAPTBodyPredicatePlan plan;
    plan.build(jsonValue(conditions), BodyField);
    // Text that keeps the second expression's match pending at every chunk's end.
    QByteArray chunk;
    while (chunk.size() < BrowserChunk)
        chunk += "abc <defg";
    chunk.truncate(BrowserChunk);
    // What the windows may hold: the literals' windows, and per expression its
    // text window with one chunk's text appended, allocation rounding up to twice that.
    const qint64 expressionWindow = (XAPTBodyPredicatePlan::MaxWindowCharacters + BrowserChunk)
                                    * qint64(sizeof(QChar));
    const qint64 bound = 2 * (300 + 500) + 2 * 2 * expressionWindow;
    qint64 heldAfterWindowsFilled = 0;
    qint64 mostHeldAfterwards = 0;
    const int chunks = 256; // 16 MiB
    for (int i = 0; i < chunks; ++i) {
        plan.feed(chunk);
        QVERIFY2(plan.heldBodyBytes() <= bound, QByteArray::number(plan.heldBodyBytes()));
        if (i == chunks / 4)
            heldAfterWindowsFilled = plan.heldBodyBytes();
        else if (i > chunks / 4)
            mostHeldAfterwards = std::max(mostHeldAfterwards, plan.heldBodyBytes());
    }
    QCOMPARE(plan.total(), qint64(chunks) * BrowserChunk);
    // Neither expression ever held more than its window, so neither counts as found;
    // the second literal was found in the first chunk.
    bool ok = true;
    QCOMPARE(
        plan.rewritten(jsonValue(conditions), BodyField, &ok),
        QJsonValue(QJsonObject{{"and", QJsonArray{false, true, false, false, false, false}}}));
    QVERIFY(ok);
    QVERIFY2(mostHeldAfterwards <= heldAfterWindowsFilled,
             QByteArray::number(mostHeldAfterwards) + " > "
                 + QByteArray::number(heldAfterWindowsFilled));
}

QTEST_GUILESS_MAIN(TestXAPTBodyPredicatePlan)
#include "tst_xaptbodypredicateplan.moc"

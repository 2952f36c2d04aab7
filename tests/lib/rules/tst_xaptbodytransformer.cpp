#include "bodytransformspecs.h"
#include "markingtranslator.h"
#include "rules/xaptbodytransformer.h"
#include "rules/xaptruleengine.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString compilerError(const QString &pattern)
{
    return QRegularExpression(pattern).errorString();
}

using Specs = BodyTransformSpecs;

} // namespace

class TestXAPTBodyTransformer : public QObject
{
    Q_OBJECT

private slots:
    void validateOptions_data();
    void validateOptions();
    void validateOptionsWithoutErrorText();
    void translatedMessages_data();
    void translatedMessages();
    void parseSpec_data();
    void parseSpec();
    void parseSpecWithoutOutput();
    void toVariantList();
    void isTextContentType_data();
    void isTextContentType();
    void transformText_data();
    void transformText();
    void transformTextWithoutOutput();
};

void TestXAPTBodyTransformer::validateOptions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    const QString modeType = QStringLiteral("mode must be a string");
    const QString modeWord = QStringLiteral("mode must be exact or regex");
    const QString patternType = QStringLiteral("pattern must be a string");
    const QString patternEmpty = QStringLiteral("pattern must not be empty");
    const QString replacementType = QStringLiteral("replacement must be a string");
    const QString caseType = QStringLiteral("case_sensitive must be a boolean");
    const QString emptyMatch =
        QStringLiteral("regex patterns that match an empty string are not supported");
    const QString invalid = QStringLiteral("regex is invalid: %1");

    QTest::newRow("pattern alone") << QByteArray(R"({"pattern": "a"})") << QString();
    QTest::newRow("every option") << QByteArray(
        R"({"mode": "exact", "pattern": "a", "replacement": "",
                          "case_sensitive": false, "cooldown_seconds": "not looked at"})")
                                  << QString();
    QTest::newRow("regex in capitals with blanks")
        << QByteArray(R"({"mode": " REGEX ", "pattern": "a+"})") << QString();
    QTest::newRow("case-insensitive regex")
        << QByteArray(R"({"mode": "regex", "pattern": "[a-z]+\\d", "case_sensitive": false})")
        << QString();
    QTest::newRow("word boundary: zero-width, not in empty text")
        << QByteArray(R"({"mode": "regex", "pattern": "\\b"})") << QString();
    QTest::newRow("pattern of one space") << QByteArray(R"({"pattern": " "})") << QString();
    QTest::newRow("exact star") << QByteArray(R"({"pattern": "a*"})") << QString();
    QTest::newRow("exact unbalanced")
        << QByteArray(R"({"mode": "exact", "pattern": "("})") << QString();

    QTest::newRow("numeric mode") << QByteArray(R"({"mode": 1, "pattern": "a"})") << modeType;
    QTest::newRow("null mode, missing pattern") << QByteArray(R"({"mode": null})") << modeType;
    QTest::newRow("other word") << QByteArray(R"({"mode": "glob", "pattern": "a"})") << modeWord;
    QTest::newRow("empty mode, empty pattern")
        << QByteArray(R"({"mode": "", "pattern": ""})") << modeWord;
    QTest::newRow("missing pattern") << QByteArray(R"({"replacement": 5})") << patternType;
    QTest::newRow("numeric pattern") << QByteArray(R"({"pattern": 7})") << patternType;
    QTest::newRow("null pattern") << QByteArray(R"({"pattern": null})") << patternType;
    QTest::newRow("empty pattern, bad replacement")
        << QByteArray(R"({"pattern": "", "replacement": 1})") << patternEmpty;
    QTest::newRow("null replacement, bad case")
        << QByteArray(R"({"pattern": "a", "replacement": null, "case_sensitive": "true"})")
        << replacementType;
    QTest::newRow("case as text") << QByteArray(R"({"pattern": "a", "case_sensitive": "true"})")
                                  << caseType;
    QTest::newRow("case as number, invalid regex")
        << QByteArray(R"({"mode": "regex", "pattern": "(", "case_sensitive": 1})") << caseType;
    QTest::newRow("unbalanced group")
        << QByteArray(R"({"mode": "regex", "pattern": "("})") << invalid.arg(compilerError("("));
    QTest::newRow("bad repeat") << QByteArray(
        R"({"mode": "regex", "pattern": "a{2,1}", "case_sensitive": false})")
                                << invalid.arg(compilerError("a{2,1}"));
    QTest::newRow("star") << QByteArray(R"({"mode": "regex", "pattern": "a*"})") << emptyMatch;
    QTest::newRow("end anchor") << QByteArray(R"({"mode": "Regex", "pattern": "$"})")
                                << emptyMatch;
    QTest::newRow("empty alternative")
        << QByteArray(R"({"mode": "regex", "pattern": "x|", "case_sensitive": false})")
        << emptyMatch;
}

void TestXAPTBodyTransformer::validateOptions()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    QJsonParseError parseError;
    const QJsonObject options = QJsonDocument::fromJson(json, &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    QString error;
    QCOMPARE(XAPTBodyTransformer::validateOptions(options, &error), message.isEmpty());
    QCOMPARE(error, message);
}

void TestXAPTBodyTransformer::validateOptionsWithoutErrorText()
{
    QVERIFY(!XAPTBodyTransformer::validateOptions(QJsonObject{{"pattern", ""}}, nullptr));
    QVERIFY(XAPTBodyTransformer::validateOptions(QJsonObject{{"pattern", "a"}}, nullptr));
}

void TestXAPTBodyTransformer::translatedMessages_data()
{
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("source");

    QTest::newRow("plain text") << QJsonObject{{"pattern", ""}}
                                << QString("pattern must not be empty");
    QTest::newRow("with the compiler's text")
        << QJsonObject{{"mode", "regex"}, {"pattern", "("}} << QString("regex is invalid: %1");
}

// The text is looked up before the compiler's detail is filled in, so a
// translation of the invalid-regex message is found whatever the detail.
void TestXAPTBodyTransformer::translatedMessages()
{
    QFETCH(QJsonObject, options);
    QFETCH(QString, source);

    MarkingTranslator marking;
    QVERIFY(QCoreApplication::installTranslator(&marking));
    // The compiler's own text is translated in its own context.
    const QString detail = compilerError(options.value("pattern").toString());
    const auto filled = [&](const QString &text) {
        return text.contains("%1") ? text.arg(detail) : text;
    };
    QString error;
    QVERIFY(!XAPTBodyTransformer::validateOptionsTranslated(options, &error));
    QCOMPARE(error, filled("~" + source + "~~"));
    QVERIFY(!XAPTBodyTransformer::validateOptions(options, &error));
    QCOMPARE(error, filled(source));
    QCoreApplication::removeTranslator(&marking);
}

void TestXAPTBodyTransformer::parseSpec_data()
{
    QTest::addColumn<XAPTRuleActionType>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("caseSensitive");

    const auto upload = XAPTRuleActionType::TranslateBeforeUpload;
    const auto receive = XAPTRuleActionType::TranslateOnReceive;
    QTest::newRow("defaults") << upload << QByteArray(R"({"pattern": "secret"})") << QString()
                              << int(XAPTBodyTransformSpec::Exact) << "secret"
                              << "" << true;
    QTest::newRow("regex in capitals, case-insensitive")
        << receive
        << QByteArray(
               R"({"mode": " REGEX ", "pattern": "a+b", "replacement": "$1", "case_sensitive": false})")
        << QString() << int(XAPTBodyTransformSpec::Regex) << "a+b"
        << "$1" << false;
    QTest::newRow("pattern of blanks kept")
        << upload << QByteArray(R"({"mode": "exact", "pattern": "  ", "replacement": "_"})")
        << QString() << int(XAPTBodyTransformSpec::Exact) << "  "
        << "_" << true;
    QTest::newRow("invalid options")
        << upload << QByteArray(R"({"mode": "regex", "pattern": "a*"})")
        << "regex patterns that match an empty string are not supported" << 0 << ""
        << "" << true;
}

void TestXAPTBodyTransformer::parseSpec()
{
    QFETCH(XAPTRuleActionType, type);
    QFETCH(QByteArray, options);
    QFETCH(QString, error);

    XAPTRuleMatch match;
    match.ruleId = QStringLiteral("r-7");
    match.ruleName = QStringLiteral("Hide the token");
    match.priority = 42;
    XAPTRuleAction action;
    action.type = type;
    action.options = QJsonDocument::fromJson(options).object();
    XAPTBodyTransformSpec parsed;
    QString message;
    QCOMPARE(XAPTBodyTransformer::parseSpec(match, action, &parsed, &message), error.isEmpty());
    QCOMPARE(message, error);
    if (!error.isEmpty())
        return;
    QCOMPARE(parsed.ruleId, match.ruleId);
    QCOMPARE(parsed.ruleName, match.ruleName);
    QCOMPARE(parsed.priority, 42);
    QCOMPARE(parsed.action, XAPTRuleEngine::actionTypeToString(type));
    QTEST(int(parsed.mode), "mode");
    QTEST(parsed.pattern, "pattern");
    QTEST(parsed.replacement, "replacement");
    QTEST(parsed.caseSensitive, "caseSensitive");
}

void TestXAPTBodyTransformer::parseSpecWithoutOutput()
{
    XAPTRuleAction action;
    action.type = XAPTRuleActionType::TranslateOnReceive;
    action.options = QJsonObject{{"pattern", "a"}};
    QString error;
    QVERIFY(!XAPTBodyTransformer::parseSpec({}, action, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Transform output is unavailable"));
    QVERIFY(!XAPTBodyTransformer::parseSpec({}, action, nullptr, nullptr));
}

void TestXAPTBodyTransformer::toVariantList()
{
    XAPTBodyTransformSpec first = regexSpec("t[0-9]+", "T", false);
    first.ruleId = "r1";
    first.ruleName = "One";
    first.action = "TranslateOnReceive";
    first.priority = 5;
    XAPTBodyTransformSpec second = exactSpec("a", "b");
    second.ruleId = "r2";
    second.action = "TranslateBeforeUpload";

    QCOMPARE(XAPTBodyTransformer::toVariantList({}), QVariantList());
    const QVariantList maps = XAPTBodyTransformer::toVariantList({first, second});
    const QVariantList expected{QVariantMap{{"ruleId", "r1"},
                                            {"ruleName", "One"},
                                            {"action", "TranslateOnReceive"},
                                            {"priority", 5},
                                            {"mode", "regex"},
                                            {"pattern", "t[0-9]+"},
                                            {"replacement", "T"},
                                            {"caseSensitive", false}},
                                QVariantMap{{"ruleId", "r2"},
                                            {"ruleName", "Transform rule"},
                                            {"action", "TranslateBeforeUpload"},
                                            {"priority", 100},
                                            {"mode", "exact"},
                                            {"pattern", "a"},
                                            {"replacement", "b"},
                                            {"caseSensitive", true}}};
    QCOMPARE(maps, expected);
    // The page reads the priority as a number and the flag as a boolean.
    QCOMPARE(maps.first().toMap().value("priority").typeId(), QMetaType::Int);
    QCOMPARE(maps.first().toMap().value("caseSensitive").typeId(), QMetaType::Bool);
}

void TestXAPTBodyTransformer::isTextContentType_data()
{
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<bool>("text");

    QTest::newRow("plain text") << "text/plain" << true;
    QTest::newRow("HTML with charset") << "text/html; charset=utf-8" << true;
    QTest::newRow("JSON in capitals") << "Application/JSON" << true;
    QTest::newRow("JSON suffix") << "application/vnd.api+json" << true;
    QTest::newRow("SVG image") << "image/svg+xml" << true;
    QTest::newRow("script") << "application/javascript" << true;
    QTest::newRow("form") << " application/x-www-form-urlencoded ;charset=x" << true;
    QTest::newRow("GraphQL with charset") << "application/graphql; charset=utf-8" << true;
    QTest::newRow("octet stream") << "application/octet-stream" << false;
    QTest::newRow("PNG") << "image/png" << false;
    QTest::newRow("multipart form") << "multipart/form-data; boundary=x" << false;
    QTest::newRow("JSON only in a parameter") << "application/octet-stream; x=json" << false;
    QTest::newRow("text in the middle") << "application/text/plain" << false;
    QTest::newRow("empty") << "" << false;
}

void TestXAPTBodyTransformer::isTextContentType()
{
    QFETCH(QString, contentType);
    QTEST(XAPTBodyTransformer::isTextContentType(contentType), "text");
}

void TestXAPTBodyTransformer::transformText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Specs>("specs");
    QTest::addColumn<QString>("output");
    QTest::addColumn<qint64>("replacements");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("error");

    const QString emptyMatch =
        QStringLiteral("Regex patterns that match an empty string are not supported");
    QTest::newRow("regex finds nothing")
        << "abc" << Specs{regexSpec("x+", "y")} << "abc" << qint64(0) << false << QString();
    QTest::newRow("letter replaced by itself: counted, not changed")
        << "abc" << Specs{exactSpec("b", "b")} << "abc" << qint64(1) << false << QString();
    QTest::newRow("no overlapping matches")
        << "aaaa" << Specs{exactSpec("aa", "b")} << "bb" << qint64(2) << true << QString();
    QTest::newRow("odd run keeps its tail")
        << "aaaaa" << Specs{exactSpec("aa", "b")} << "bba" << qint64(2) << true << QString();
    QTest::newRow("case-insensitive exact")
        << "Token TOKEN token" << Specs{exactSpec("token", "x", false)} << "x x x" << qint64(3)
        << true << QString();
    QTest::newRow("case-sensitive exact") << "Token TOKEN token" << Specs{exactSpec("token", "x")}
                                          << "Token TOKEN x" << qint64(1) << true << QString();
    QTest::newRow("regex, replacement taken literally")
        << "id=12 id=345" << Specs{regexSpec("id=\\d+", "$0\\1")} << "$0\\1 $0\\1" << qint64(2)
        << true << QString();
    QTest::newRow("case-insensitive regex") << "Ab aB" << Specs{regexSpec("ab", "-", false)}
                                            << "- -" << qint64(2) << true << QString();
    QTest::newRow("chain: each stage sees the last one's text, counts summed")
        << "a-a"
        << Specs{exactSpec("a", "bb"), regexSpec("b+", "c"), exactSpec("C-C", "done", false)}
        << "done" << qint64(5) << true << QString();
    QTest::newRow("replacement removes")
        << "x1x2" << Specs{exactSpec("x", "")} << "12" << qint64(2) << true << QString();
    QTest::newRow("invalid expression finds nothing")
        << "a(b" << Specs{regexSpec("(", "x")} << "a(b" << qint64(0) << false << QString();
    QTest::newRow("no specifications")
        << "abc" << Specs{} << "abc" << qint64(0) << false << QString();
    QTest::newRow("empty regex match after real ones")
        << "aab" << Specs{regexSpec("a*", "x")} << QString() << qint64(0) << false << emptyMatch;
    QTest::newRow("empty match in a later stage")
        << "ab" << Specs{exactSpec("a", "c"), regexSpec("b?", "d")} << QString() << qint64(0)
        << false << emptyMatch;
    QTest::newRow("empty pattern stops the chain")
        << "ab" << Specs{exactSpec("a", "c"), exactSpec("", "d")} << QString() << qint64(0)
        << false << QStringLiteral("Transform pattern must not be empty");
}

void TestXAPTBodyTransformer::transformText()
{
    QFETCH(QString, input);
    QFETCH(Specs, specs);
    QFETCH(QString, output);
    QFETCH(QString, error);

    QString written = QStringLiteral("untouched");
    const XAPTBodyTransformResult result =
        XAPTBodyTransformer::transformText(input, specs, &written);
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    QCOMPARE(result.inputBytes, input.toUtf8().size());
    if (!error.isEmpty()) {
        QCOMPARE(written, QStringLiteral("untouched"));
        QCOMPARE(result.outputBytes, 0);
        QVERIFY(!result.changed);
        return;
    }
    QCOMPARE(written, output);
    QTEST(result.replacements, "replacements");
    QTEST(result.changed, "changed");
    QCOMPARE(result.outputBytes, output.toUtf8().size());
}

void TestXAPTBodyTransformer::transformTextWithoutOutput()
{
    const XAPTBodyTransformResult result =
        XAPTBodyTransformer::transformText("\u00e9t\u00e9", {exactSpec("t", "x")}, nullptr);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("Transform output is unavailable"));
    // UTF-8 bytes, not characters.
    QCOMPARE(result.inputBytes, 5);
}

QTEST_GUILESS_MAIN(TestXAPTBodyTransformer)
#include "tst_xaptbodytransformer.moc"

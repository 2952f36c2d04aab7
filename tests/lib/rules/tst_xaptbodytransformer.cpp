#include "markingtranslator.h"
#include "rules/xaptbodytransformer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString compilerError(const QString &pattern)
{
    return QRegularExpression(pattern).errorString();
}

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

QTEST_GUILESS_MAIN(TestXAPTBodyTransformer)
#include "tst_xaptbodytransformer.moc"

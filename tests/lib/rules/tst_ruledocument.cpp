#include "rules/ruledocument.h"

#include "jsontestvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Rule lists are written as JSON in the rows, as a rules file has them.
QVariantList rules(const QByteArray &json)
{
    return variantFromJson(json).toList();
}

} // namespace

class TestRuleDocument : public QObject
{
    Q_OBJECT

private slots:
    void validationStopsAtFirstFailure_data();
    void validationStopsAtFirstFailure();
    void cooldownValues_data();
    void cooldownValues();
    void missingMessageIsAllowed();
    void normalisationMovesRuleCooldowns_data();
    void normalisationMovesRuleCooldowns();
    void documentShape();
    void versionSupported_data();
    void versionSupported();
    void directionOfScope_data();
    void directionOfScope();
};

void TestRuleDocument::validationStopsAtFirstFailure_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("message");

    const QByteArray log = R"("actions": [{"type": "Log"}])";
    QTest::newRow("empty list") << QByteArray("[]") << QString();
    QTest::newRow("plain rule") << QByteArray(
        R"([{"id": "a", "scope": "Request", "direction": "Outbound", )" + log + "}]")
                                << QString();
    QTest::newRow("null conditions and unknown keys pass") << QByteArray(
        R"([{"id": "a", "scope": "Response", "direction": "Inbound", "conditions": null,
               "colour": "red", )"
        + log + "}]") << QString();
    QTest::newRow("spaces around id, scope and direction")
        << QByteArray(R"([{"id": " a ", "scope": " Click ", "direction": " Both ", )" + log + "}]")
        << QString();
    QTest::newRow("ids differing in case are distinct")
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both", )" + log
                      + R"(}, {"id": "A", "scope": "Click", "direction": "Both", )" + log + "}]")
        << QString();

    QTest::newRow("cooldown before everything, named by position")
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both", )" + log
                      + R"(}, {"id": " ", "cooldown_seconds": -1, "conditions": []}])")
        << "Rule 2 cooldown_seconds must be a non-negative integer";
    QTest::newRow("conditions before empty id, named by position")
        << QByteArray(R"([{"id": "", "conditions": [], "scope": "nothing"}])")
        << "Rule 1 conditions must be an object";
    QTest::newRow("conditions named by id") << QByteArray(R"([{"id": "r", "conditions": "x"}])")
                                            << "Rule r conditions must be an object";
    QTest::newRow("empty id before scope")
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both", )" + log
                      + R"(}, {"scope": "nothing"}])")
        << "Rule 2 has empty id";
    QTest::newRow("duplicate after trimming")
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both", )" + log
                      + R"(}, {"id": " a", "scope": "nothing"}])")
        << "Duplicate rule id: a";
    QTest::newRow("scope in lower case")
        << QByteArray(R"([{"id": "a", "scope": "request", "direction": "Outbound"}])")
        << "Rule a has invalid scope: request";
    QTest::newRow("scope not implemented") << QByteArray(R"([{"id": "a", "scope": "WebSocket"}])")
                                           << "Rule a has invalid scope: WebSocket";
    QTest::newRow("direction missing") << QByteArray(R"([{"id": "a", "scope": "Click"}])")
                                       << "Rule a has invalid direction  for scope Click";
    QTest::newRow("direction of another scope")
        << QByteArray(R"([{"id": "a", "scope": "Response", "direction": "Outbound"}])")
        << "Rule a has invalid direction Outbound for scope Response";
    QTest::newRow("direction in lower case")
        << QByteArray(R"([{"id": "a", "scope": "Request", "direction": "outbound"}])")
        << "Rule a has invalid direction outbound for scope Request";
    QTest::newRow("no actions") << QByteArray(
        R"([{"id": "a", "scope": "Click", "direction": "Both", "actions": []}])")
                                << "Rule a has no actions";
    QTest::newRow("actions as text")
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both", "actions": "Log"}])")
        << "Rule a has no actions";
    QTest::newRow("single action under action") << QByteArray(
        R"([{"id": "a", "scope": "Click", "direction": "Both", "action": {"type": "Log"}}])")
                                                << "Rule a has no actions";

    const QByteArray click = R"([{"id": "a", "scope": "Click", "direction": "Both", "actions": )";
    const QByteArray request =
        R"([{"id": "a", "scope": "Request", "direction": "Outbound", "actions": )";
    QTest::newRow("bare action name")
        << QByteArray(click + R"(["Log"]}])")
        << "Rule a has invalid action  for scope Click at position 1";
    QTest::newRow("action not allowed, position counted")
        << QByteArray(request + R"([{"type": "Log"}, {"type": "TranslateOnReceive"}]}])")
        << "Rule a has invalid action TranslateOnReceive for scope Request at position 2";
    QTest::newRow("action type in lower case")
        << QByteArray(click + R"([{"type": "log"}]}])")
        << "Rule a has invalid action log for scope Click at position 1";
    QTest::newRow("Block with cooldown 0")
        << QByteArray(request + R"([{"type": "Block", "cooldown_seconds": 0}]}])")
        << "Rule a action Block does not support cooldown_seconds";
    QTest::newRow("RedirectToUrl with cooldown 0")
        << QByteArray(
               request
               + R"([{"type": "RedirectToUrl", "url": "https://x.test/", "cooldown_seconds": 0}]}])")
        << "Rule a action RedirectToUrl does not support cooldown_seconds";
    QTest::newRow("action cooldown before its level")
        << QByteArray(click + R"([{"type": "Log", "cooldown_seconds": "5", "level": "loud"}]}])")
        << "Rule a action Log cooldown_seconds must be a non-negative integer";
    QTest::newRow("action not valid for a condition field")
        << QByteArray(R"([{"id": "a", "scope": "Fetch", "direction": "Outbound",
               "conditions": {"==": [{"var": "response_status_code"}, 200]},
               "actions": [{"type": "Block"}]}])")
        << "Rule a action Block is not valid for all condition properties";
    QTest::newRow("redirect without url")
        << QByteArray(request + R"([{"type": "RedirectToUrl"}]}])")
        << "Rule a RedirectToUrl action requires an absolute target URL";
    QTest::newRow("redirect without scheme")
        << QByteArray(request + R"([{"type": "RedirectToUrl", "url": "x.test/path"}]}])")
        << "Rule a RedirectToUrl action requires an absolute target URL";
    QTest::newRow("redirect with scheme passes")
        << QByteArray(request + R"([{"type": "RedirectToUrl", "url": "https://x.test/a b"}]}])")
        << QString();
    QTest::newRow("screenshot format")
        << QByteArray(click + R"([{"type": "TakeScreenshot", "format": " GIF "}]}])")
        << "Rule a TakeScreenshot action has unsupported format gif";
    QTest::newRow("screenshot format as written passes")
        << QByteArray(click + R"([{"type": "TakeScreenshot", "format": " JPEG "}]}])")
        << QString();
    QTest::newRow("log level empty") << QByteArray(click + R"([{"type": "Log", "level": ""}]}])")
                                     << "Rule a Log action has unsupported level ";
    QTest::newRow("log level read as text")
        << QByteArray(click + R"([{"type": "Log", "level": 5}]}])")
        << "Rule a Log action has unsupported level 5";
    QTest::newRow("log level as written passes")
        << QByteArray(click + R"([{"type": "Log", "level": " Warning"}]}])") << QString();
    QTest::newRow("alert severity")
        << QByteArray(click + R"([{"type": "Alert", "severity": "urgent"}]}])")
        << "Rule a Alert action has unsupported severity urgent";
    QTest::newRow("event without name or severity fails on the name")
        << QByteArray(click + R"([{"type": "CreateEvent"}]}])")
        << "Rule a CreateEvent action requires a name";
    QTest::newRow("event name of blanks")
        << QByteArray(click + R"([{"type": "CreateEvent", "name": "  ", "severity": "high"}]}])")
        << "Rule a CreateEvent action requires a name";
    QTest::newRow("event severity")
        << QByteArray(click + R"([{"type": "CreateEvent", "name": "n", "severity": "none"}]}])")
        << "Rule a CreateEvent action has unsupported severity none";
    QTest::newRow("event name as number passes")
        << QByteArray(click + R"([{"type": "CreateEvent", "name": 7}]}])") << QString();
    QTest::newRow("translate without pattern")
        << QByteArray(request + R"([{"type": "TranslateBeforeUpload"}]}])")
        << "Rule a TranslateBeforeUpload action is invalid: pattern must be a string";
    QTest::newRow("translate regex matching empty text")
        << QByteArray(
               request
               + R"([{"type": "TranslateBeforeUpload", "mode": "regex", "pattern": "a*"}]}])")
        << "Rule a TranslateBeforeUpload action is invalid: regex patterns that match an empty "
           "string are not supported";
    QTest::newRow("translate exact a* passes")
        << QByteArray(request + R"([{"type": "TranslateBeforeUpload", "pattern": "a*"}]}])")
        << QString();
    QTest::newRow("later action checked after earlier passes")
        << QByteArray(click + R"([{"type": "Log"}, {"type": "Alert", "severity": "x"}]}])")
        << "Rule a Alert action has unsupported severity x";
    QTest::newRow("later rule checked after earlier passes")
        << QByteArray(R"([{"id": "a", "scope": "Click", "direction": "Both", )" + log
                      + R"(}, {"id": "b", "scope": "Click", "direction": "Both", "actions": []}])")
        << "Rule b has no actions";
}

void TestRuleDocument::validationStopsAtFirstFailure()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, message);

    QString actual = QStringLiteral("untouched");
    const bool ok = RuleDocument::validateRuleList(rules(list), &actual);
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(actual, message.isEmpty() ? QStringLiteral("untouched") : message);
}

void TestRuleDocument::cooldownValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("zero") << QByteArray("0") << true;
    QTest::newRow("largest int") << QByteArray("2147483647") << true;
    QTest::newRow("integral fraction") << QByteArray("30.0") << true;
    QTest::newRow("negative") << QByteArray("-1") << false;
    QTest::newRow("fraction") << QByteArray("1.5") << false;
    QTest::newRow("text") << QByteArray(R"("5")") << false;
    QTest::newRow("above int") << QByteArray("2147483648") << false;
    QTest::newRow("boolean") << QByteArray("true") << false;
    QTest::newRow("null") << QByteArray("null") << false;
}

// The same rule of values holds on the rule and on its actions.
void TestRuleDocument::cooldownValues()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, accepted);

    const QByteArray head = R"([{"id": "a", "scope": "Click", "direction": "Both", )";
    QString message;
    QCOMPARE(RuleDocument::validateRuleList(rules(head + R"("cooldown_seconds": )" + value
                                                  + R"(, "actions": [{"type": "Log"}]}])"),
                                            &message),
             accepted);
    if (!accepted)
        QCOMPARE(message,
                 QStringLiteral("Rule a cooldown_seconds must be a non-negative integer"));
    message.clear();
    QCOMPARE(
        RuleDocument::validateRuleList(
            rules(head + R"("actions": [{"type": "Alert", "cooldown_seconds": )" + value + "}]}]"),
            &message),
        accepted);
    if (!accepted)
        QCOMPARE(
            message,
            QStringLiteral("Rule a action Alert cooldown_seconds must be a non-negative integer"));
}

void TestRuleDocument::missingMessageIsAllowed()
{
    QVERIFY(!RuleDocument::validateRuleList(rules(R"([{"id": ""}])"), nullptr));
    QVERIFY(!RuleDocument::validateRuleList({QVariant(5)}, nullptr));
}

void TestRuleDocument::normalisationMovesRuleCooldowns_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("rule cooldown into the actions without one")
        << QByteArray(R"([{"id": "a", "cooldown_seconds": 30, "actions": [{"type": "Log"},
               {"type": "Alert", "cooldown_seconds": 5}, {"type": "Block"}]}])")
        << QByteArray(R"([{"id": "a", "actions": [{"type": "Log", "cooldown_seconds": 30},
               {"type": "Alert", "cooldown_seconds": 5}, {"type": "Block"}]}])");
    QTest::newRow("no rule cooldown gives 0, all four types")
        << QByteArray(R"([{"actions": [{"type": "CreateEvent"}, {"type": "TakeScreenshot"},
               {"type": "RedirectToUrl"}, {"type": "TranslateOnReceive"}]}])")
        << QByteArray(R"([{"actions": [{"type": "CreateEvent", "cooldown_seconds": 0},
               {"type": "TakeScreenshot", "cooldown_seconds": 0},
               {"type": "RedirectToUrl"}, {"type": "TranslateOnReceive"}]}])");
    QTest::newRow("types compared exactly")
        << QByteArray(
               R"([{"cooldown_seconds": 3, "actions": [{"type": "log"}, {"type": " Log"}]}])")
        << QByteArray(R"([{"actions": [{"type": "log"}, {"type": " Log"}]}])");
    QTest::newRow("missing or odd actions become a list")
        << QByteArray(R"([{"id": "a", "cooldown_seconds": 4}, {"id": "b", "actions": "Log"}])")
        << QByteArray(R"([{"id": "a", "actions": []}, {"id": "b", "actions": []}])");
    QTest::newRow("order, unknown keys and bare names kept")
        << QByteArray(
               R"([{"id": "b", "colour": {"x": [1]}, "actions": ["Log", {"type": "Log", "extra": 1}]},
               {"id": "a", "action": {"type": "Log"}, "actions": []}])")
        << QByteArray(R"([{"id": "b", "colour": {"x": [1]}, "actions": ["Log",
               {"type": "Log", "extra": 1, "cooldown_seconds": 0}]},
               {"id": "a", "action": {"type": "Log"}, "actions": []}])");
    QTest::newRow("unvalidated rule cooldown copied as given")
        << QByteArray(R"([{"cooldown_seconds": "5", "actions": [{"type": "Alert"}]}])")
        << QByteArray(R"([{"actions": [{"type": "Alert", "cooldown_seconds": "5"}]}])");
}

void TestRuleDocument::normalisationMovesRuleCooldowns()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    const QVariantList normalized = RuleDocument::normalizedRules(rules(before));
    QCOMPARE(QJsonArray::fromVariantList(normalized), QJsonArray::fromVariantList(rules(after)));
    QCOMPARE(RuleDocument::normalizedRules(normalized), normalized);
}

void TestRuleDocument::documentShape()
{
    const QVariantList list =
        rules(R"([{"id": "a", "scope": "Click", "priority": 100, "zeta": true,
        "cooldown_seconds": 7, "actions": [{"type": "Log"}]}])");

    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-999);
    const QJsonObject document = RuleDocument::documentFromRules(list);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    const QString generated = document.value(QLatin1String("generated_at")).toString();
    QVERIFY2(
        QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)").match(generated).hasMatch(),
        qPrintable(generated));
    const QDateTime moment = QDateTime::fromString(generated, Qt::ISODate);
    QVERIFY(moment >= before.addMSecs(-before.time().msec()) && moment <= after);

    // The generated moment is the one part of the text a test cannot know.
    const QString expected = QStringLiteral(R"({
    "generated_at": "%1",
    "rules": [
        {
            "actions": [
                {
                    "cooldown_seconds": 7,
                    "type": "Log"
                }
            ],
            "id": "a",
            "priority": 100,
            "scope": "Click",
            "zeta": true
        }
    ],
    "version": 1
}
)")
                                 .arg(generated);
    QCOMPARE(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)), expected);

    const QJsonObject empty = RuleDocument::documentFromRules({});
    QCOMPARE(empty.value(QLatin1String("rules")), QJsonValue(QJsonArray()));
    QCOMPARE(empty.value(QLatin1String("version")), QJsonValue(1));
}

void TestRuleDocument::versionSupported_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<bool>("supported");

    QTest::newRow("absent") << QByteArray(R"({"rules": []})") << true;
    QTest::newRow("one") << QByteArray(R"({"version": 1})") << true;
    QTest::newRow("one as fraction form") << QByteArray(R"({"version": 1.0})") << true;
    QTest::newRow("text") << QByteArray(R"({"version": "1"})") << false;
    QTest::newRow("two") << QByteArray(R"({"version": 2})") << false;
    QTest::newRow("fraction") << QByteArray(R"({"version": 1.5})") << false;
    QTest::newRow("null") << QByteArray(R"({"version": null})") << false;
    QTest::newRow("boolean") << QByteArray(R"({"version": true})") << false;
}

void TestRuleDocument::versionSupported()
{
    QFETCH(QByteArray, root);
    QFETCH(bool, supported);

    QCOMPARE(
        RuleDocument::versionSupported(QJsonObject::fromVariantMap(variantFromJson(root).toMap())),
        supported);
}

void TestRuleDocument::directionOfScope_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("direction");

    QTest::newRow("outbound first") << "FormSubmit"
                                    << "Outbound";
    QTest::newRow("outbound last") << "Fetch"
                                   << "Outbound";
    QTest::newRow("inbound first") << "Response"
                                   << "Inbound";
    QTest::newRow("inbound last") << "PermissionResponse"
                                  << "Inbound";
    QTest::newRow("both") << "PageContext"
                          << "Both";
    QTest::newRow("unknown") << "Nothing"
                             << "Both";
    QTest::newRow("lower case") << "request"
                                << "Both";
    QTest::newRow("untrimmed") << " Request"
                               << "Both";
}

void TestRuleDocument::directionOfScope()
{
    QFETCH(QString, scope);
    QFETCH(QString, direction);

    QCOMPARE(RuleDocument::defaultDirectionForScope(scope), direction);
}

QTEST_GUILESS_MAIN(TestRuleDocument)
#include "tst_ruledocument.moc"

/*
 * Calls the package's content checks directly, without an archive, and compares each yes or no
 * with a table row. The checks build on one another: an override file is accepted only if its
 * selectors, scope objects and text fallbacks pass the rules that the other tables examine alone.
 * Small builders make the inputs that would be too long to write out, such as deep nesting and
 * long lists. Limits are tested in pairs, the last accepted value and the first refused one, so a
 * change to a limit has to change both rows.
 */
#include "rulepackage/consentrulepackage.h"
#include "socialrulesfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject object(const char *text)
{
    // A text that holds another kind of JSON value than an object ends up as an empty object.
    return jsonFromText(QString::fromUtf8(text)).toObject();
}

// Selector objects nested through `childFilter` so that the innermost lies
// `levels` below the outer one, through `target` or through `parent`.
QJsonObject nestedSelector(int levels, const QString &link)
{
    // Built from the inside out. Zero levels give just the "#inner" selector; one level gives an
    // "#outer" selector whose child filter holds "#inner" under the given link.
    QJsonObject selector{{"selector", "#inner"}};
    for (int level = 0; level < levels; ++level) {
        // A child filter must have a target. With "parent" as the link this one stays and the
        // chain is added beside it; with "target" the insert replaces it.
        QJsonObject filter{{"target", QJsonObject{{"selector", "#target"}}}};
        filter.insert(link, selector);
        selector = QJsonObject{{"selector", "#outer"}, {"childFilter", filter}};
    }
    return selector;
}

// The number makes each phrase different, "Accept 0", "Accept 1" and so on, so that a long list is
// judged by its length and not refused for a repeat.
QJsonObject fallbackOf(int phrases)
{
    QJsonArray list;
    for (int phrase = 0; phrase < phrases; ++phrase)
        list.append(QStringLiteral("Accept %1").arg(phrase));
    return QJsonObject{{"accept", list}};
}

} // namespace

// The checks of the cookie-consent package's content files, one by one.
class TestConsentRuleContent : public QObject
{
    Q_OBJECT

private slots:
    void detectorFiles_data();
    void detectorFiles();
    void overrides_data();
    void overrides();
    void selectors_data();
    void selectors();
    void selectorObjects_data();
    void selectorObjects();
    void textFallbacks_data();
    void textFallbacks();
    void licenses_data();
    void licenses();
};

void TestConsentRuleContent::detectorFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("valid");

    QTest::newRow("one rule") << R"({"r":{"detectors":[{"presentMatcher":{"type":"css"}}]}})"
                              << true;
    // The $schema member is no rule, so a file with nothing else is as empty as the next but one.
    QTest::newRow("only $schema") << R"({"$schema":"https://x"})" << false;
    // Its value is not looked at either: a number passes as long as a real rule stands beside it.
    QTest::newRow("$schema of any value") << R"({"$schema":5,"r":{"detectors":[{"a":1}]}})"
                                          << true;
    QTest::newRow("empty") << "{}" << false;
    // The name consists of a space and a tab; JSON decodes the escape before the check sees it.
    QTest::newRow("blank rule name") << R"({" \t":{"detectors":[{"a":1}]}})" << false;
    QTest::newRow("rule not an object") << R"({"r":[{"detectors":[{"a":1}]}]})" << false;
    QTest::newRow("no detectors") << R"({"r":{"methods":[]}})" << false;
    QTest::newRow("empty detectors") << R"({"r":{"detectors":[]}})" << false;
    QTest::newRow("detectors an object") << R"({"r":{"detectors":{"a":1}}})" << false;
    QTest::newRow("empty detector") << R"({"r":{"detectors":[{}]}})" << false;
    QTest::newRow("detector not an object") << R"({"r":{"detectors":["a"]}})" << false;
    // A detector needs at least one member, but not a known one; only presentMatcher and
    // showingMatcher are examined further.
    QTest::newRow("detector without matchers") << R"({"r":{"detectors":[{"other":1}]}})" << true;
    QTest::newRow("null matcher") << R"({"r":{"detectors":[{"showingMatcher":null}]}})" << true;
    // A matcher may be one object or a list, and null is accepted in both places. The types are
    // checked element by element, as the next row shows with a text among objects.
    QTest::newRow("matcher array")
        << R"({"r":{"detectors":[{"presentMatcher":[{"type":"checkbox"},null,{"type":"url"}],
              "showingMatcher":[{"type":"onoff","target":{}}]}]}})"
        << true;
    QTest::newRow("matcher array with a text")
        << R"({"r":{"detectors":[{"presentMatcher":[{"type":"css"},"css"]}]}})" << false;
    QTest::newRow("matcher of another type")
        << R"({"r":{"detectors":[{"showingMatcher":{"type":"xpath"}}]}})" << false;
    QTest::newRow("matcher type in capitals")
        << R"({"r":{"detectors":[{"showingMatcher":{"type":"CSS"}}]}})" << false;
    QTest::newRow("matcher without type")
        << R"({"r":{"detectors":[{"presentMatcher":{"target":{}}}]}})" << false;
    QTest::newRow("matcher a text") << R"({"r":{"detectors":[{"presentMatcher":"css"}]}})"
                                    << false;
    // One bad rule refuses the whole file; the good rule beside it is not kept.
    QTest::newRow("second rule invalid")
        << R"({"r":{"detectors":[{"a":1}]},"s":{"detectors":[]}})" << false;
}

void TestConsentRuleContent::detectorFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, valid);

    QCOMPARE(ConsentRulePackage::isValidDetectorFile(jsonFromText(file).toObject()), valid);
}

void TestConsentRuleContent::overrides_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("valid");

    // Unlike a detector file, an override file may hold no rules at all, and a rule may be empty.
    QTest::newRow("no rules") << R"({"rules":{}})" << true;
    QTest::newRow("empty rule") << R"({"rules":{"r":{}}})" << true;
    QTest::newRow("all members")
        << R"({"rules":{"r":{"accept":"#accept-all","reject":"button.primary",
              "scope":{"selector":"#dialog"},"textFallback":{"reject":["Reject all"]}}}})"
        << true;
    // "rules" must be the only member at the top. An extra member is refused here, while a
    // detector rule may carry unknown ones.
    QTest::newRow("second top-level key") << R"({"rules":{},"version":1})" << false;
    QTest::newRow("rules an array") << R"({"rules":[]})" << false;
    QTest::newRow("other top-level key") << R"({"rule":{}})" << false;
    QTest::newRow("blank rule name") << R"({"rules":{" ":{}}})" << false;
    QTest::newRow("rule not an object") << R"({"rules":{"r":"#accept"}})" << false;
    QTest::newRow("unknown rule key") << R"({"rules":{"r":{"click":"#a"}}})" << false;
    // The texts in accept and reject go through the selector check whose cases stand in
    // selectors_data().
    QTest::newRow("unsafe accept") << R"({"rules":{"r":{"accept":"text=Accept"}}})" << false;
    QTest::newRow("reject not text") << R"({"rules":{"r":{"reject":["#a"]}}})" << false;
    QTest::newRow("invalid scope") << R"({"rules":{"r":{"scope":{"selector":"#a","x":1}}}})"
                                   << false;
    // An empty fallback object is refused although the member itself may be left out.
    QTest::newRow("invalid text fallback") << R"({"rules":{"r":{"textFallback":{}}}})" << false;
}

void TestConsentRuleContent::overrides()
{
    QFETCH(QString, file);
    QFETCH(bool, valid);

    QCOMPARE(ConsentRulePackage::isValidOverrides(jsonFromText(file).toObject()), valid);
}

void TestConsentRuleContent::selectors_data()
{
    // The column holds a JSON value and not a text, so that numbers and null can be passed as
    // well.
    QTest::addColumn<QJsonValue>("selector");
    QTest::addColumn<bool>("safe");

    // The parameter type turns each literal into a QJsonValue. Streamed directly into the row, a
    // literal would become a QString, and Qt Test would stop at the type that differs from the
    // column's.
    const auto add = [](const char *name, const QJsonValue &selector, bool safe) {
        QTest::newRow(name) << selector << safe;
    };
    add("id", "#accept-all", true);
    add("class", "button.primary", true);
    add("structure", "div.cmp > form button[type=submit]", true);
    add("data attribute", "[data-testid=accept]", true);
    // Attribute names are compared whole: "titled" only begins like the refused "title".
    add("attribute named like a refused one", "[titled=x]", true);
    add("nth-child", "div:nth-child(2)", false);
    // The comparison ignores case, here and in the XPath prefix below.
    add("first-child", "button:FIRST-CHILD", false);
    add("nth-last-of-type", "li:nth-last-of-type(1)", false);
    add("contains", "a:contains(Accept)", false);
    add("has-text", "button:has-text(OK)", false);
    add("text-is", "button:text-is(OK)", false);
    add("title attribute", "[title=Accept]", false);
    // Space after the bracket must not hide the attribute's name.
    add("spaced aria-labelledby", "[ aria-labelledby=x]", false);
    add("alt attribute", "img[alt=Accept]", false);
    add("value attribute", "input[value=ok]", false);
    add("data-label attribute", "[data-label=ok]", false);
    add("text prefix", "text=Accept", false);
    add("xpath prefix", "  XPath = //button", false);
    // The selector holds a single backslash. An escape could spell a refused word in another way,
    // so the character itself is refused.
    add("backslash", "#a\\:b", false);
    add("comment", "#a /* b */", false);
    add("blank", " \t ", false);
    add("empty", "", false);
    // A tab is refused even inside an otherwise plain selector, and so is the delete character,
    // code 127, which lies above the printable ASCII range.
    add("tab", "#a\tb", false);
    add("delete character", QString("#a") + QChar(127), false);
    add("number", 5, false);
    add("null", QJsonValue(), false);
}

void TestConsentRuleContent::selectors()
{
    QFETCH(QJsonValue, selector);
    QFETCH(bool, safe);

    QCOMPARE(ConsentRulePackage::isSafeCssSelector(selector), safe);
}

void TestConsentRuleContent::selectorObjects_data()
{
    QTest::addColumn<QJsonValue>("selector");
    QTest::addColumn<bool>("valid");

    const auto add = [](const char *name, const QJsonValue &selector, bool valid) {
        QTest::newRow(name) << selector << valid;
    };
    add("selector only", object(R"({"selector":"#a"})"), true);
    add("no selector", object(R"({"displayFilter":true})"), false);
    // The raw string needs its own delimiter: the selector contains a closing parenthesis followed
    // by a quote, which would end a plain one.
    add("unsafe selector", object(R"j({"selector":"a:nth-child(1)"})j"), false);
    add("flags",
        object(R"({"selector":"#a","displayFilter":true,"iframeFilter":false,
                   "childFilterNegated":true})"),
        true);
    // Flags must be real booleans; the text "true" is not converted.
    add("flag as text", object(R"({"selector":"#a","iframeFilter":"true"})"), false);
    add("unknown key", object(R"({"selector":"#a","textFilter":"OK"})"), false);
    add("child filter",
        object(R"({"selector":"#a","childFilter":{"target":{"selector":"#b"},
                   "parent":{"selector":"#c"}}})"),
        true);
    // "parent" is optional, "target" is not.
    add("child filter without target",
        object(R"({"selector":"#a","childFilter":{"parent":{"selector":"#c"}}})"), false);
    add("child filter with another key",
        object(R"({"selector":"#a","childFilter":{"target":{"selector":"#b"},"x":1}})"), false);
    // The check descends: an inner selector has to meet the same rules as the outer one.
    add("unsafe child target",
        object(R"({"selector":"#a","childFilter":{"target":{"selector":"[title=x]"}}})"), false);
    add("child filter a text", object(R"({"selector":"#a","childFilter":"#b"})"), false);
    add("text", "#a", false);
    // The outer object is level 0, so 16 levels make 17 selector objects in a row. The limit holds
    // for both links, or a chain through parents could still grow without end.
    add("16 levels through targets", nestedSelector(16, "target"), true);
    add("17 levels through targets", nestedSelector(17, "target"), false);
    add("16 levels through parents", nestedSelector(16, "parent"), true);
    add("17 levels through parents", nestedSelector(17, "parent"), false);
}

void TestConsentRuleContent::selectorObjects()
{
    QFETCH(QJsonValue, selector);
    QFETCH(bool, valid);

    QCOMPARE(ConsentRulePackage::isValidSelectorObject(selector, 0), valid);
    // As the scope of an override rule, checked from the top.
    const QJsonObject overrides{{"rules", QJsonObject{{"r", QJsonObject{{"scope", selector}}}}}};
    QCOMPARE(ConsentRulePackage::isValidOverrides(overrides), valid);
}

void TestConsentRuleContent::textFallbacks_data()
{
    QTest::addColumn<QJsonValue>("fallback");
    QTest::addColumn<bool>("valid");

    const auto add = [](const char *name, const QJsonValue &fallback, bool valid) {
        QTest::newRow(name) << fallback << valid;
    };
    // One phrase made of the same character count times, in a list of its own, so that length is
    // the one thing that varies.
    const auto phrase = [](const QString &character, int count) {
        return QJsonObject{{"accept", QJsonArray{character.repeated(count)}}};
    };
    add("accept", object(R"({"accept":["Accept all"]})"), true);
    add("both lists", object(R"({"accept":["OK"],"reject":["No, thanks"]})"), true);
    add("empty object", QJsonObject(), false);
    add("other key", object(R"({"accept":["OK"],"dismiss":["Close"]})"), false);
    add("empty list", object(R"({"accept":[]})"), false);
    add("list a text", object(R"({"accept":"OK"})"), false);
    add("phrase a number", object(R"({"accept":[1]})"), false);
    // No-break space and ideographic space count as white space, so nothing is left of this
    // phrase.
    add("blank phrase", object(R"({"accept":[" \u00a0\u3000 "]})"), false);
    // U+FEFF is a format character in Unicode and not a space; a phrase of it alone is refused all
    // the same.
    add("byte-order mark phrase", object(R"({"accept":["\ufeff"]})"), false);
    add("repeat", object(R"({"accept":["OK","OK"]})"), false);
    // Phrases are compared after runs of white space have become one space, so both read "Accept
    // all".
    add("repeat with more spaces", object(R"({"accept":["Accept all","Accept   all"]})"), false);
    add("repeat with a no-break space", object(R"({"accept":["Accept\u00a0all","Accept all"]})"),
        false);
    // Both come down to "No thanks": tab, line separator, line break and narrow no-break space are
    // all treated as a space, and those at the ends are dropped.
    add("repeat with other white space",
        object(R"({"reject":["\tNo\u2028thanks\u3000","No\r\n\u202fthanks"]})"), false);
    // The first phrase has the single character U+00E9, the second an "e" followed by the accent
    // U+0301. They are equal once composed, so a comparison of the raw texts would miss the
    // repeat.
    add("repeat after composition", object(R"({"reject":["Caf\u00e9","Cafe\u0301"]})"), false);
    add("different case", object(R"({"accept":["OK","ok"]})"), true);
    // A phrase may not stand for accepting and rejecting at once. The spaces at the ends do not
    // make the two different.
    add("in both lists", object(R"({"accept":["Fine "],"reject":[" Fine"]})"), false);
    add("256 phrases", fallbackOf(256), true);
    add("257 phrases", fallbackOf(257), false);
    add("256 code points", phrase("a", 256), true);
    add("257 code points", phrase("a", 257), false);
    // This character takes two UTF-16 units, so the text has a QString length of 512. It passes
    // because the limit counts code points.
    add("256 code points beyond the basic plane", phrase(QString::fromUtf8("\U0001F600"), 256),
        true);
    add("257 code points beyond the basic plane", phrase(QString::fromUtf8("\U0001F600"), 257),
        false);
    add("a text", "Accept", false);
}

void TestConsentRuleContent::textFallbacks()
{
    QFETCH(QJsonValue, fallback);
    QFETCH(bool, valid);

    QCOMPARE(ConsentRulePackage::isValidTextFallback(fallback), valid);
}

void TestConsentRuleContent::licenses_data()
{
    QTest::addColumn<QByteArray>("license");
    QTest::addColumn<bool>("valid");

    QTest::newRow("text") << QByteArray("MIT License\n") << true;
    // The two bytes C3 A7 are one character. The literal is split before the "e", which is a hex
    // digit and would otherwise be read as part of the escape.
    QTest::newRow("UTF-8") << QByteArray("Licen\xC3\xA7" "e") << true;
    QTest::newRow("white space") << QByteArray(" \t\r\n ") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // E7 announces two more bytes of a sequence, but a plain "e" follows.
    QTest::newRow("invalid UTF-8") << QByteArray("Licen\xE7" "e") << false;
    // E2 starts a sequence of three bytes, and the text ends after the second.
    QTest::newRow("truncated sequence") << QByteArray("License \xE2\x82") << false;
}

void TestConsentRuleContent::licenses()
{
    QFETCH(QByteArray, license);
    QFETCH(bool, valid);

    QCOMPARE(ConsentRulePackage::isValidLicense(license), valid);
}

QTEST_GUILESS_MAIN(TestConsentRuleContent)
#include "tst_consentrulecontent.moc"

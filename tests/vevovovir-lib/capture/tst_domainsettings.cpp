/*
 * Builds expander and domain settings straight from JSON literals and checks what their getters
 * return. The pattern tests hand the expander's own settings and the user's overrides to
 * ExpanderSettings as two objects. The entry tests go through DomainSettings, which takes one
 * element of the domains array plus the user's whole document and creates the expander itself.
 * Expected patterns are the literal text of a JavaScript regular expression, and expected
 * selectors are the text of a JSON array, so both are compared as strings. No test needs a page or
 * shared state.
 */
#include "capture/domainsettings.h"
#include "capture/expandersettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A literal that does not parse gives a null document and so an empty object, which means a typo
// in a test shows up as default values and not as a parse error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestDomainSettings : public QObject
{
    Q_OBJECT

private slots:
    void expanderPatterns_data();
    void expanderPatterns();
    void customExpanderIgnoresGeneric();
    void userRegexListsTheOverridesOnly();
    void nonTextPatternsAreLeftOut();

    void settingsOfAnEntry();
    void capitalisedKeyKeepsOnlyTheDomain();
    void wrongTypesGiveDefaults_data();
    void wrongTypesGiveDefaults();
    void onlyTheFirstUserEntryIsMerged();
};

// The first two columns are the contents of the "generic" object, from the domain and from the
// user; the others are the expected results. A row tells apart three kinds of nothing: an empty
// string, the empty pattern "/()/gi" and the empty list "[]".
void TestDomainSettings::expanderPatterns_data()
{
    QTest::addColumn<QByteArray>("generic");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("regex");
    QTest::addColumn<QString>("preBegin");
    QTest::addColumn<QString>("preEnd");
    QTest::addColumn<QString>("selectors");
    QTest::addColumn<bool>("genericOn");
    QTest::addColumn<bool>("preload");

    // The domain's patterns come first and the user's are appended to them, so a, b and c become
    // one alternation.
    QTest::newRow("patterns of the domain and the user joined")
        << QByteArray(R"({"regex":["a","b"]})") << QByteArray(R"({"regex":["c"]})")
        << "/(a|b|c)/gi" << "/()/gi" << "/()/gi" << "[]" << true << false;
    // An explicit false empties the three regex strings, where a missing key gives "/()/gi".
    // Preload stays true here although there are no pre-pass patterns, unlike in the row on
    // preload further down.
    QTest::newRow("disabled keeps the fields empty, preload as given")
        << QByteArray(R"({"enabled":false,"preload":true,"regex":["a"]})") << QByteArray("{}")
        << "" << "" << "" << "[]" << false << true;
    // The enabled key alone does not switch the generic expander on; it also takes at least one
    // pattern.
    QTest::newRow("enabled without patterns is the empty pattern, off")
        << QByteArray(R"({"enabled":true})") << QByteArray("{}") << "/()/gi" << "/()/gi"
        << "/()/gi" << "[]" << false << false;
    QTest::newRow("no pre-pass patterns turn preload off")
        << QByteArray(R"({"preload":true,"regex":["a"]})") << QByteArray("{}") << "/(a)/gi"
        << "/()/gi" << "/()/gi" << "[]" << true << false;
    // "pre.regex" feeds the pre-pass at the beginning and "post.regex" the one at the end; q and r
    // are joined in the same way as the main patterns.
    QTest::newRow("pre-pass patterns without preload key turn it on")
        << QByteArray(R"({"regex":["a"],"pre.regex":["p"],"post.regex":["q","r"]})")
        << QByteArray("{}") << "/(a)/gi" << "/(p)/gi" << "/(q|r)/gi" << "[]" << true << true;
    QTest::newRow("explicit preload false stays with pre-pass patterns")
        << QByteArray(R"({"preload":false,"regex":["a"],"pre.regex":["p"]})")
        << QByteArray("{}") << "/(a)/gi" << "/(p)/gi" << "/()/gi" << "[]" << true << false;
    // The selector list falls back to the tag. With a tag but no pattern the expander still counts
    // as off.
    QTest::newRow("tag becomes the selector")
        << QByteArray(R"({"tag":"span"})") << QByteArray("{}") << "/()/gi" << "/()/gi"
        << "/()/gi" << R"(["span"])" << false << false;
    // An empty list from the user is an override, not an absent value: it removes div.more, and
    // the fallback then yields span.
    QTest::newRow("user's empty selectors give the tag, not the domain's")
        << QByteArray(R"({"tag":"span","selectors":["div.more"]})")
        << QByteArray(R"({"selectors":[]})") << "/()/gi" << "/()/gi" << "/()/gi"
        << R"(["span"])" << false << false;
    QTest::newRow("user's tag replaces the domain's even when empty")
        << QByteArray(R"({"tag":"span"})") << QByteArray(R"({"tag":""})") << "/()/gi"
        << "/()/gi" << "/()/gi" << "[]" << false << false;
    // Compact means no spaces or line breaks between the items. The quotes inside the attribute
    // selector must come out escaped again, or the text would no longer be valid JSON.
    QTest::newRow("domain's selectors written compact")
        << QByteArray(R"({"selectors":["a.x","button[aria-expanded=\"false\"]"]})")
        << QByteArray("{}") << "/()/gi" << "/()/gi" << "/()/gi"
        << R"(["a.x","button[aria-expanded=\"false\"]"])" << false << false;
}

void TestDomainSettings::expanderPatterns()
{
    QFETCH(QByteArray, generic);
    QFETCH(QByteArray, user);
    // Both sides are wrapped in "generic" as in a settings document, so a user column of {} is a
    // present but empty override.
    const QJsonObject expander{{"generic", QJsonDocument::fromJson(generic).object()}};
    const QJsonObject override{{"generic", QJsonDocument::fromJson(user).object()}};
    const ExpanderSettings settings(expander, override);
    QTEST(settings.regex(), "regex");
    QTEST(settings.preBeginRegex(), "preBegin");
    QTEST(settings.preEndRegex(), "preEnd");
    QTEST(settings.selectors(), "selectors");
    QTEST(settings.isGenericOn(), "genericOn");
    QTEST(settings.doPreload(), "preload");
    // The rows have no "custom" key, and its absence must mean the generic kind.
    QVERIFY(!settings.isCustom());
}

// With custom set, the generic part is skipped as a whole, the user's pattern included. The
// getters then return empty strings, neither "/()/gi" nor "[]", although enabled, preload, tag and
// regex are all given.
void TestDomainSettings::customExpanderIgnoresGeneric()
{
    const ExpanderSettings settings(
        object(R"({"custom":true,"script":"clickAll();",
                   "generic":{"enabled":true,"preload":true,"tag":"span","regex":["a"]}})"),
        object(R"({"generic":{"regex":["b"]}})"));
    QVERIFY(settings.isCustom());
    QCOMPARE(settings.script(), QStringLiteral("clickAll();"));
    QVERIFY(settings.regex().isEmpty());
    QVERIFY(settings.preBeginRegex().isEmpty());
    QVERIFY(settings.preEndRegex().isEmpty());
    QVERIFY(settings.tag().isEmpty());
    QVERIFY(settings.selectors().isEmpty());
    QVERIFY(!settings.isGenericOn());
    QVERIFY(!settings.doPreload());
    QVERIFY(settings.userRegex().isEmpty());
}

// userRegex() keeps the user's patterns as separate raw strings, while regex() has them joined
// behind those of the domain.
void TestDomainSettings::userRegexListsTheOverridesOnly()
{
    const ExpanderSettings settings(object(R"({"generic":{"regex":["a","b"]}})"),
                                    object(R"({"generic":{"regex":["c","d"]}})"));
    QCOMPARE(settings.userRegex(), (QStringList{"c", "d"}));
    QCOMPARE(settings.regex(), QStringLiteral("/(a|b|c|d)/gi"));
}

// The number, the empty string, null and the object are dropped from the domain's list, and a and
// b keep their order. The user's value is a plain string where an array is expected, so it adds no
// pattern at all.
void TestDomainSettings::nonTextPatternsAreLeftOut()
{
    // An empty alternative would match every control of the page.
    const ExpanderSettings settings(object(R"({"generic":{"regex":["a",1,"",null,{},"b"]}})"),
                                    object(R"({"generic":{"regex":"c"}})"));
    QCOMPARE(settings.regex(), QStringLiteral("/(a|b)/gi"));
    QVERIFY(settings.userRegex().isEmpty());
}

void TestDomainSettings::settingsOfAnEntry()
{
    // An entry is an object whose single key is the domain name. The array is not const, so
    // entries[0] is a QJsonValueRef into it and not a copy.
    QJsonArray entries = QJsonDocument::fromJson(R"([{"example.org":{
        "js.disabled":true,"script.ispageloading":"function isLoading(){return 0;}",
        "download.enabled":true,"script.download":"function collect(){}",
        "webapp":{"url":"https://example.org/app","useragent.win":"UA/1"},
        "screenshot":{"script.before":"document.body.dataset.shot=1;"},
        "expander":{"generic":{"tag":"button","regex":["more"]}}}}])")
                             .array();
    // The null document stands for a user without overrides, so the values below come from the
    // entry alone.
    const DomainSettings settings(entries[0], QJsonDocument());
    QCOMPARE(settings.domain, QStringLiteral("example.org"));
    QVERIFY(settings.jsDisabled());
    QCOMPARE(settings.isPageLoadingScript(), QStringLiteral("function isLoading(){return 0;}"));
    QVERIFY(settings.canDownload());
    QCOMPARE(settings.downloadScript(), QStringLiteral("function collect(){}"));
    QVERIFY(settings.isWebApp());
    QCOMPARE(settings.url(), QStringLiteral("https://example.org/app"));
    QCOMPARE(settings.ua(), QStringLiteral("UA/1"));
    QCOMPARE(settings.beforePageShotScript(), QStringLiteral("document.body.dataset.shot=1;"));
    QVERIFY(settings.expander());
    // As a QObject child the expander is deleted together with the settings, so a pointer from
    // expander() must not outlive them.
    QCOMPARE(settings.expander()->parent(), &settings);
    QCOMPARE(settings.expander()->regex(), QStringLiteral("/(more)/gi"));
    QCOMPARE(settings.expander()->selectors(), QStringLiteral(R"(["button"])"));
}

// The domain is lower-cased first and the settings are then looked up under that name. JSON keys
// are case-sensitive, so "example.org" finds nothing in this entry and js.disabled and the
// expander stay at their defaults.
void TestDomainSettings::capitalisedKeyKeepsOnlyTheDomain()
{
    QJsonArray entries = QJsonDocument::fromJson(
                             R"([{"Example.ORG":{"js.disabled":true,"expander":{"custom":true}}}])")
                             .array();
    const DomainSettings settings(entries[0], QJsonDocument());
    QCOMPARE(settings.domain, QStringLiteral("example.org"));
    QVERIFY(!settings.jsDisabled());
    QVERIFY(!settings.expander());
}

// A row holds one element of the domains array, not a whole document. Values are not converted:
// neither "yes" nor 1 counts as true, and 5 does not become a script.
void TestDomainSettings::wrongTypesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("values of other types") << QByteArray(
        R"({"a.org":{"js.disabled":"yes","script.ispageloading":5,"download.enabled":1,
            "script.download":["x"],"screenshot":"before","webapp":"x"}})");
    QTest::newRow("settings not an object") << QByteArray(R"({"a.org":[1,2,3]})");
    QTest::newRow("entry not an object") << QByteArray(R"("a.org")");
    QTest::newRow("empty entry") << QByteArray("{}");
}

void TestDomainSettings::wrongTypesGiveDefaults()
{
    QFETCH(QByteArray, entry);
    QJsonArray entries = QJsonDocument::fromJson("[" + entry + "]").array();
    // A row with malformed JSON would leave the array empty and pass the default checks for the
    // wrong reason; the size rules that out.
    QCOMPARE(entries.size(), 1);
    const DomainSettings settings(entries[0], QJsonDocument());
    QVERIFY(!settings.jsDisabled());
    QVERIFY(!settings.canDownload());
    QVERIFY(settings.isPageLoadingScript().isEmpty());
    QVERIFY(settings.downloadScript().isEmpty());
    QVERIFY(settings.beforePageShotScript().isEmpty());
    QVERIFY(settings.url().isEmpty());
    QVERIFY(settings.ua().isEmpty());
    // Without an expander object the pointer is null, so callers have to test it before use.
    QVERIFY(!settings.expander());
}

// Both halves use the same domain entry with the pattern x. Only the spelling of the first
// matching user key differs, and that decides whether "first" is merged.
void TestDomainSettings::onlyTheFirstUserEntryIsMerged()
{
    QJsonArray entries =
        QJsonDocument::fromJson(R"([{"a.org":{"expander":{"generic":{"regex":["x"]}}}}])")
            .array();
    const QJsonDocument user = QJsonDocument::fromJson(R"({"domains":[
        {"b.org":{"expander":{"generic":{"regex":["b"]}}}},
        {"A.org":{"expander":{"generic":{"regex":["first"]}}}},
        {"a.org":{"expander":{"generic":{"regex":["second"]}}}}]})");
    // The first matching entry counts, and its settings are read under the
    // lower-cased key: "A.org" holds none there, so nothing is merged.
    const DomainSettings settings(entries[0], user);
    // A result with b would mean that the domain was not compared, one with "second" that the
    // search went on past "A.org".
    QCOMPARE(settings.expander()->regex(), QStringLiteral("/(x)/gi"));

    const QJsonDocument lower = QJsonDocument::fromJson(R"({"domains":[
        {"a.org":{"expander":{"generic":{"regex":["first"]}}}},
        {"a.org":{"expander":{"generic":{"regex":["second"]}}}}]})");
    const DomainSettings merged(entries[0], lower);
    // The key is lower-case now, so "first" joins x, and the second entry for the same domain is
    // still ignored.
    QCOMPARE(merged.expander()->regex(), QStringLiteral("/(x|first)/gi"));
}

// A QCoreApplication is enough, since only JSON is read.
QTEST_GUILESS_MAIN(TestDomainSettings)
#include "tst_domainsettings.moc"

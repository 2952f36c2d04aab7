/*
 * Drives the rules parser through Qt Test tables and compares the refusal code it returns with an
 * expected one, where an empty string means accepted. The accepted fixture is loaded and checked
 * once before the tables run. After that, most test functions go through one shared routine that
 * takes a table row, isolates the named adapter, swaps or removes the value at a JSON path and
 * parses the compact text. The adapter count and the adapter name tests build their own documents
 * instead, since they need several adapters at once. Rows come mostly in pairs on either side of a
 * limit, so changing a limit in the parser means moving both rows.
 */
#include "socialmetadata/socialpostmetadata.h"
#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QJsonDocument>
#include <QTest>

// Which rules documents may be used: the document's own keys, then every adapter's
// shape, with the anchors that keep a post adapter from matching any object and the
// fixed places, identities and guards of profile adapters. Every case changes one
// value of the accepted fixture and parses the result.
class TestSocialRulesValidation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the tables, and a failure here keeps the other tests from
    // running.
    void initTestCase();

    // Qt Test pairs the two slots by name: the one ending in _data fills the table, then its
    // partner runs once for each row. Renaming one without the other separates the table from its
    // test.
    void documentKeys_data();
    void documentKeys();
    void adapterCount_data();
    void adapterCount();
    void adapterNamesAreUnique_data();
    void adapterNamesAreUnique();
    void sharedAdapterRules_data();
    void sharedAdapterRules();
    void postAdapters_data();
    void postAdapters();
    void tiktokItemLocations_data();
    void tiktokItemLocations();
    void postCollections_data();
    void postCollections();
    void profileAdapters_data();
    void profileAdapters();
    void profileCollections_data();
    void profileCollections();

private:
    // Columns of the change tables: the fixture adapter to change (empty: the whole
    // document), the path of the value within it, the new value as JSON text (empty:
    // removed) and whether the changed document is accepted.
    static void addChangeColumns();
    // A failing QCOMPARE or QVERIFY2 returns from this function only, not from the slot that
    // called it. The slots therefore call it as their sole statement; code added after the call
    // would still run on a failed row.
    void checkChange();

    // Set once in initTestCase and only read or copied afterwards. QJsonObject copies detach when
    // written to, so a row cannot leave its change behind for the next one.
    QJsonObject m_accepted;
};

namespace {

// A JSON array of `count` copies of one entry, as text.
QString copies(const QString &entry, int count)
{
    // The entry is pasted in unparsed, so it has to be valid JSON text itself: a string needs its
    // own quotes. copies of "v" with quotes and a count of 2 gives ["v","v"], and a count of 0
    // gives [].
    QStringList entries;
    for (int i = 0; i < count; ++i)
        entries.append(entry);
    return QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
}

// These have to match the "name" values in rules-accepted.json exactly, because the adapters are
// looked up by them. Renaming an adapter in the fixture needs the same change here.
const QString InstagramPost = QStringLiteral("instagram.post");
const QString FacebookPost = QStringLiteral("facebook.story");
const QString ItemList = QStringLiteral("tiktok.item-list");
const QString ItemStruct = QStringLiteral("tiktok.item-struct");
const QString FacebookProfile = QStringLiteral("facebook.profile");
const QString InstagramProfile = QStringLiteral("instagram.profile");
const QString TiktokProfile = QStringLiteral("tiktok.profile");

} // namespace

void TestSocialRulesValidation::initTestCase()
{
    // TESTDATA_DIR has to be a string literal, as it is joined to the file name at compile time.
    // Text that fails to parse ends up as an empty object, which has no schemaVersion and so falls
    // under a case that is expected to be refused by the check below.
    m_accepted =
        QJsonDocument::fromJson(readFile(QStringLiteral(TESTDATA_DIR "/rules-accepted.json")))
            .object();
    // The unchanged fixture has to be accepted first. Otherwise rows expecting a refusal could
    // pass because of a fault in the fixture and not because of their own change.
    QCOMPARE(rulesRefusal(compactJson(m_accepted)), QString());
}

void TestSocialRulesValidation::addChangeColumns()
{
    // Rows are streamed in this order, and checkChange fetches the columns by these names and
    // types. A new column has to be added to every row helper and to the rows that call newRow or
    // addRow directly.
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
}

void TestSocialRulesValidation::checkChange()
{
    // QFETCH looks a column up by the variable's name and checks its type, so these declarations
    // have to agree with addChangeColumns.
    QFETCH(QString, adapter);
    QFETCH(QString, path);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QJsonObject document = m_accepted;
    QJsonArray steps;
    if (!adapter.isEmpty()) {
        // An unknown adapter name is reported as a failure here. Without this check, a misspelt
        // name would produce a broken document, and a row that expects a refusal would pass
        // without testing its rule.
        const QJsonObject original = rulesAdapter(m_accepted, adapter);
        QVERIFY2(!original.isEmpty(), qPrintable(adapter));
        // The adapter alone, so that no other adapter's name or shape takes part.
        document = rulesDocument({original});
        // The row's path is relative to the adapter, which is now entry 0 of the new document. For
        // the path ["guards", 0, "value"] the full steps become ["adapters", 0, "guards", 0,
        // "value"].
        steps = {QStringLiteral("adapters"), 0};
    }
    // An empty path adds no steps, because toArray() gives an empty array for anything that is not
    // one. The value then replaces the whole adapter, which rows use when several of its parts
    // have to change together.
    const QJsonArray within = jsonFromText(path).toArray();
    for (const QJsonValue &step : within)
        steps.append(step);
    // An empty value takes the key or entry out, while the text null leaves the key in place with
    // a JSON null. The "absent" and "null" rows depend on that difference.
    const QJsonObject changed = jsonReplaced(document, steps, jsonFromText(value)).toObject();
    // Refused rows share a single code, so the result does not tell which rule refused the
    // document. A row proves its rule only if everything else in the changed document is
    // acceptable.
    QCOMPARE(rulesRefusal(compactJson(changed)),
             accepted ? QString() : QStringLiteral("rules_invalid"));
}

void TestSocialRulesValidation::documentKeys_data()
{
    addChangeColumns();
    // The adapter column stays empty here, so paths start at the document root and the fixture
    // keeps its other adapters.
    const auto row = [](const char *name, const char *path, const QString &value,
                        bool accepted) {
        QTest::newRow(name) << QString() << QString::fromLatin1(path) << value << accepted;
    };
    // JSON has one number type, so 1.0 and 1 are the same value and both pass. The rows after it
    // show that the type counts too: the text "1" and true are not taken as the number 1.
    row("schemaVersion 1.0", R"(["schemaVersion"])", "1.0", true);
    row("schemaVersion as text", R"(["schemaVersion"])", R"("1")", false);
    row("schemaVersion 2", R"(["schemaVersion"])", "2", false);
    row("schemaVersion 1.5", R"(["schemaVersion"])", "1.5", false);
    row("schemaVersion true", R"(["schemaVersion"])", "true", false);
    row("schemaVersion absent", R"(["schemaVersion"])", QString(), false);
    // A version has four parts separated by dots, each from 0 to 65535. These rows take both ends
    // of that range and parts of mixed length.
    for (const char *version : {"1.0.0.0", "0.0.0.0", "65535.65535.65535.65535", "10.200.3.4"})
        QTest::addRow("version %s", version)
            << QString() << R"(["version"])" << QStringLiteral("\"%1\"").arg(version) << true;
    for (const char *version :
         {"65536.0.0.0", "0.0.0.65536", "99999.0.0.0", "100000.0.0.0", "01.0.0.0", "1.0.0.00",
          "1.0.0", "1.0.0.0.0", "1..0.0", "1.0.0.", "-1.0.0.0", " 1.0.0.0", "1.0.0.0 ",
          "1.0.0.0\\n", "1.0.0.a", ""})
        QTest::addRow("version '%s'", version)
            << QString() << R"(["version"])" << QStringLiteral("\"%1\"").arg(version) << false;
    row("version as number", R"(["version"])", "1", false);
    row("version absent", R"(["version"])", QString(), false);
    row("an unknown top-level key", R"(["comment"])", R"("x")", false);
    row("no adapters", R"(["adapters"])", "[]", false);
    row("adapters as object", R"(["adapters"])", "{}", false);
    row("adapters absent", R"(["adapters"])", QString(), false);
    // Replaces the first entry of the list with a plain string while the rest of the document
    // stays as it was, so one bad entry is enough to refuse the whole document.
    row("an adapter that is no object", R"(["adapters", 0])", R"("instagram.post")", false);
}

void TestSocialRulesValidation::documentKeys()
{
    checkChange();
}

void TestSocialRulesValidation::adapterCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("accepted");
    // From 1 to 64 adapters are allowed. Zero is covered by the "no adapters" row of documentKeys.
    QTest::newRow("1") << 1 << true;
    QTest::newRow("64") << 64 << true;
    QTest::newRow("65") << 65 << false;
}

void TestSocialRulesValidation::adapterCount()
{
    QFETCH(int, count);
    QFETCH(bool, accepted);
    QJsonArray adapters;
    for (int i = 0; i < count; ++i) {
        QJsonObject adapter = rulesAdapter(m_accepted, InstagramPost);
        // Each copy gets its own name, such as instagram.post.0 and instagram.post.1. Repeated
        // names are refused, so without this the row of 64 would fail for the wrong reason.
        adapter.insert(QStringLiteral("name"), QStringLiteral("instagram.post.%1").arg(i));
        adapters.append(adapter);
    }
    QCOMPARE(rulesRefusal(compactJson(rulesDocument(adapters))),
             accepted ? QString() : QStringLiteral("rules_invalid"));
}

void TestSocialRulesValidation::adapterNamesAreUnique_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("accepted");
    // Names are compared with case, so ig.post and IG.post count as two names.
    QTest::newRow("the same name") << "ig.post" << "ig.post" << false;
    QTest::newRow("names differing in case") << "ig.post" << "IG.post" << true;
    QTest::newRow("different names") << "ig.post" << "ig.post2" << true;
}

void TestSocialRulesValidation::adapterNamesAreUnique()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, accepted);
    // The two adapters differ in platform and in target type, so the row with equal names shows
    // that a name has to be unique across the whole document and not just within one platform.
    QJsonObject one = rulesAdapter(m_accepted, InstagramPost);
    QJsonObject other = rulesAdapter(m_accepted, TiktokProfile);
    one.insert(QStringLiteral("name"), first);
    other.insert(QStringLiteral("name"), second);
    QCOMPARE(rulesRefusal(compactJson(rulesDocument({one, other}))),
             accepted ? QString() : QStringLiteral("rules_invalid"));
}

void TestSocialRulesValidation::sharedAdapterRules_data()
{
    addChangeColumns();
    // Each of these entries is acceptable by itself in the Instagram post adapter, so a row that
    // repeats one tests nothing but the count.
    const QString identity = QStringLiteral(R"({"path": ["code"], "kind": "shortcode"})");
    const QString guard = QStringLiteral(R"({"path": ["x"], "op": "object"})");
    const QString field = QStringLiteral(R"({"name": "likeCount", "path": ["l"],)"
                                         R"( "format": "unsignedInteger"})");
    const auto row = [](const char *name, const QString &adapter, const char *path,
                        const QString &value, bool accepted) {
        QTest::newRow(name) << adapter << QString::fromLatin1(path) << value << accepted;
    };
    row("an unknown adapter key", InstagramPost, R"(["comment"])", R"("x")", false);
    row("platform in capitals", InstagramPost, R"(["platform"])", R"("Instagram")", false);
    row("another platform", InstagramPost, R"(["platform"])", R"("twitter")", false);
    row("platform absent", InstagramPost, R"(["platform"])", QString(), false);
    row("no identities", InstagramPost, R"(["identities"])", "[]", false);
    row("identities absent", InstagramPost, R"(["identities"])", QString(), false);
    // The 8 entries are identical and still pass, so identities are limited in number but need not
    // differ. The rows for guards and fields repeat one entry in the same way, up to 8 and 64.
    row("8 identities", InstagramPost, R"(["identities"])", copies(identity, 8), true);
    row("9 identities", InstagramPost, R"(["identities"])", copies(identity, 9), false);
    row("guards absent", InstagramPost, R"(["guards"])", QString(), false);
    row("guards as object", InstagramPost, R"(["guards"])", "{}", false);
    row("8 guards", InstagramPost, R"(["guards"])", copies(guard, 8), true);
    row("9 guards", InstagramPost, R"(["guards"])", copies(guard, 9), false);
    row("fields absent", InstagramPost, R"(["fields"])", QString(), false);
    // The fields key is required but its list may be empty, unlike the fields of a collection,
    // which need at least one entry.
    row("no fields", InstagramPost, R"(["fields"])", "[]", true);
    row("64 fields", InstagramPost, R"(["fields"])", copies(field, 64), true);
    row("65 fields", InstagramPost, R"(["fields"])", copies(field, 65), false);
    // Naming "post" outright is accepted, but a null is not read as if the key were missing.
    row("targetType post", InstagramPost, R"(["targetType"])", R"("post")", true);
    row("targetType null", InstagramPost, R"(["targetType"])", "null", false);
    row("targetType in capitals", InstagramPost, R"(["targetType"])", R"("Post")", false);
    row("targetType of another kind", InstagramPost, R"(["targetType"])", R"("story")", false);
    // Switching the type alone is refused in both directions: a profile needs its platform's own
    // locations and identities, and a post refuses profile kinds. In the second row, taking
    // targetType out makes the adapter count as a post.
    row("a post adapter made a profile", InstagramPost, R"(["targetType"])", R"("profile")",
        false);
    row("a profile adapter made a post", TiktokProfile, R"(["targetType"])", QString(), false);
}

void TestSocialRulesValidation::sharedAdapterRules()
{
    checkChange();
}

void TestSocialRulesValidation::postAdapters_data()
{
    addChangeColumns();
    const auto row = [](const char *name, const QString &adapter, const char *path,
                        const QString &value, bool accepted) {
        QTest::newRow(name) << adapter << QString::fromLatin1(path) << value << accepted;
    };
    const char *guards = R"(["guards"])";
    const char *identities = R"(["identities"])";
    // Identities: one step, no wildcard, a post kind, only their own keys.
    row("shortcode identity on code", InstagramPost, identities,
        R"([{"path": ["shortcode"], "kind": "shortcode"}])", true);
    // A post identity path is exactly one step, so a code nested below "media" is refused even
    // though its kind fits.
    row("identity of two steps", InstagramPost, identities,
        R"([{"path": ["media", "code"], "kind": "shortcode"}])", false);
    row("identity on a wildcard", InstagramPost, identities,
        R"([{"path": ["*"], "kind": "shortcode"}])", false);
    row("identity of a profile kind", InstagramPost, identities,
        R"([{"path": ["code"], "kind": "profileId"}])", false);
    row("identity with a third key", InstagramPost, identities,
        R"([{"path": ["code"], "kind": "shortcode", "op": "equals"}])", false);
    row("identity that is no object", InstagramPost, identities, R"([["code"]])", false);
    // Anchors: a native identity, a type guard or TikTok item locations.
    row("permalink alone", InstagramPost, identities,
        R"([{"path": ["permalink"], "kind": "permalink"}])", false);
    // The empty path swaps the entire adapter, because the permalink passes only together with the
    // type guard and one row can change just one place. The new adapter has neither targetType nor
    // locations, which shows that a post adapter may leave out both.
    row("permalink with a type guard", InstagramPost, "",
        R"({"name": "ig.link", "platform": "instagram", "fields": [],)"
        R"( "identities": [{"path": ["permalink"], "kind": "permalink"}],)"
        R"( "guards": [{"path": ["__typename"], "op": "equals", "value": "Post"}]})",
        true);
    // Without a native identity the adapter needs some other anchor. The same single-step shape
    // passes with "shortcode" on Instagram, so the refusal comes from the kind and the platform.
    row("an id identity is not native on Instagram", InstagramPost, identities,
        R"([{"path": ["id"], "kind": "id"}])", false);
    // Replaces the whole adapter so that its guards are empty and the shortcode identity would
    // have to be the only anchor.
    row("a shortcode identity is not native on Facebook", FacebookPost, "",
        R"({"name": "fb", "platform": "facebook", "fields": [], "guards": [],)"
        R"( "identities": [{"path": ["shortcode"], "kind": "shortcode"}]})",
        false);
    row("Facebook without type guard", FacebookPost, guards, "[]", false);
    row("Facebook with a guard on another type", FacebookPost, R"(["guards", 0, "value"])",
        R"("Photo")", false);
    row("Facebook with a type guard on @type", FacebookPost, guards,
        R"([{"path": ["@type"], "op": "oneOf", "value": ["Video", "VideoObject"]}])", true);
    // One unsuitable type spoils the list: "Video" would do by itself, but "Reel" beside it means
    // the guard no longer holds the adapter to known types. The next row accepts the same guard on
    // Instagram, where the shortcode identity is already the anchor and the guard only has to be
    // well formed.
    row("Facebook with a oneOf naming one other type", FacebookPost, guards,
        R"([{"path": ["@type"], "op": "oneOf", "value": ["Video", "Reel"]}])", false);
    row("a oneOf naming one other type is still a guard", InstagramPost, guards,
        R"([{"path": ["@type"], "op": "oneOf", "value": ["Video", "Reel"]}])", true);
    // An "object" guard tests the kind of value and not which type is named, so it cannot serve as
    // the type guard that Facebook requires. A type name looked up below "node" does not count
    // either.
    row("Facebook type guard as object", FacebookPost, guards,
        R"([{"path": ["__typename"], "op": "object"}])", false);
    row("Facebook type guard one step deeper", FacebookPost, guards,
        R"([{"path": ["node", "__typename"], "op": "equals", "value": "Story"}])", false);
    row("Facebook permalink with a type guard", FacebookPost, identities,
        R"([{"path": ["url"], "kind": "permalink"}])", true);
    // Only the key inside the first identity's path is replaced; its kind and the adapter's type
    // guard stay as they are in the fixture.
    for (const char *step : {"story_fbid", "legacy_fbid"})
        QTest::addRow("Facebook id identity on %s", step)
            << FacebookPost << R"(["identities", 0, "path", 0])"
            << QStringLiteral("\"%1\"").arg(step) << true;
    // Guards: their keys, operations and values.
    row("guard with a fourth key", InstagramPost, guards,
        R"([{"path": ["a"], "op": "object", "value": 1, "note": 1}])", false);
    row("guard of an unknown operation", InstagramPost, guards,
        R"([{"path": ["a"], "op": "contains", "value": "b"}])", false);
    row("guard without operation", InstagramPost, guards, R"([{"path": ["a"]}])", false);
    row("guard on a wildcard", InstagramPost, guards,
        R"([{"path": ["a", "*"], "op": "object"}])", false);
    row("guard without path", InstagramPost, guards, R"([{"op": "object"}])", false);
    // The value of "equals" has to be a string, so the number 1 is refused and not converted to
    // text.
    row("equals a number", InstagramPost, guards,
        R"([{"path": ["a"], "op": "equals", "value": 1}])", false);
    row("equals without value", InstagramPost, guards, R"([{"path": ["a"], "op": "equals"}])",
        false);
    // For the "object" operation in a post adapter, a value is tolerated whatever it holds.
    // Profile adapters are stricter about this: see the TikTok user guard with a value.
    row("object with any value", InstagramPost, guards,
        R"([{"path": ["a"], "op": "object", "value": [1, {}]}])", true);
    row("oneOf of no values", InstagramPost, guards,
        R"([{"path": ["a"], "op": "oneOf", "value": []}])", false);
    // A "oneOf" list takes 1 to 8 strings. The inner array is inserted at %1, and its equal
    // entries show that values may repeat.
    row("oneOf of 8 values", InstagramPost, guards,
        QStringLiteral(R"([{"path": ["a"], "op": "oneOf", "value": %1}])")
            .arg(copies(QStringLiteral(R"("v")"), 8)),
        true);
    row("oneOf of 9 values", InstagramPost, guards,
        QStringLiteral(R"([{"path": ["a"], "op": "oneOf", "value": %1}])")
            .arg(copies(QStringLiteral(R"("v")"), 9)),
        false);
    row("oneOf with a number", InstagramPost, guards,
        R"([{"path": ["a"], "op": "oneOf", "value": ["v", 2]}])", false);
    row("oneOf of one string", InstagramPost, guards,
        R"([{"path": ["a"], "op": "oneOf", "value": "v"}])", false);
    // Locations of post adapters.
    row("one location pattern", InstagramPost, R"(["locations"])", R"([["items", "*"]])", true);
    // Locations may be left out altogether, but a list that is present needs 1 to 8 paths.
    row("no locations", InstagramPost, R"(["locations"])", "[]", false);
    row("8 locations", InstagramPost, R"(["locations"])", copies(R"(["a", "*"])", 8), true);
    row("9 locations", InstagramPost, R"(["locations"])", copies(R"(["a", "*"])", 9), false);
    row("a location of three wildcards", InstagramPost, R"(["locations"])",
        R"([["*", "*", "*"]])", false);
    // Each entry has to be a path of its own. Here the entries are the strings "a" and "*", as if
    // the outer brackets had been forgotten.
    row("locations as one path", InstagramPost, R"(["locations"])", R"(["a", "*"])", false);
}

void TestSocialRulesValidation::postAdapters()
{
    checkChange();
}

void TestSocialRulesValidation::tiktokItemLocations_data()
{
    addChangeColumns();
    const auto row = [](const char *name, const QString &adapter, const char *path,
                        const QString &value, bool accepted) {
        QTest::newRow(name) << adapter << QString::fromLatin1(path) << value << accepted;
    };
    // Changes nothing but the name, so it confirms that the adapter passes when it stands alone in
    // the document and that its acceptance does not hang on what it is called. The refusals below
    // rely on that.
    row("item list as fixed", ItemList, R"(["name"])", R"("tiktok.items")", true);
    row("a step after the item list", ItemList, R"(["locations"])",
        R"([["itemList", "*", "video"]])", false);
    row("the item list by index", ItemList, R"(["locations"])", R"([["itemList", 0]])", false);
    row("the item list deeper", ItemList, R"(["locations"])", R"([["data", "itemList", "*"]])",
        false);
    // Index 1 is meant to lie just past the single location of the fixture, so the value is added
    // and not exchanged. The rows for a second identity and a third guard work the same way;
    // adding entries to the fixture's lists would change what they test.
    row("the item list and another location", ItemList, R"(["locations", 1])",
        R"(["ItemModule", "*"])", false);
    row("the item list on Instagram", ItemList, R"(["platform"])", R"("instagram")", false);
    // These two rows depend on the order in the fixture: guard 0 has to be the one on the author
    // and guard 1 the one on the video.
    row("the item list without author guard", ItemList, R"(["guards", 0])", QString(), false);
    row("the item list without video guard", ItemList, R"(["guards", 1])", QString(), false);
    row("the item list with an author value guard", ItemList, R"(["guards", 0, "op"])",
        R"("equals")", false);
    // Further guards may narrow the item list, as long as the author and video guards are still
    // there. A second identity is refused instead.
    row("the item list with a third guard", ItemList, R"(["guards", 2])",
        R"({"path": ["desc"], "op": "object"})", true);
    row("the item list with a second identity", ItemList, R"(["identities", 1])",
        R"({"path": ["aweme_id"], "kind": "id"})", false);
    row("the item list identified elsewhere", ItemList, R"(["identities", 0, "path"])",
        R"(["aweme_id"])", false);
    row("the item list identified by permalink", ItemList, R"(["identities", 0, "kind"])",
        R"("permalink")", false);
    // Item-shaped locations anchor a TikTok adapter without a native identity.
    row("item structures and item modules", ItemStruct, R"(["name"])", R"("tiktok.s")", true);
    row("item module alone", ItemStruct, R"(["locations"])", R"([["ItemModule", "*"]])", true);
    // Two shapes count as item locations in these rows: a path ending in "itemStruct", even
    // straight below a wildcard, and "ItemModule" followed by a wildcard. The reversed order ["*",
    // "ItemModule"] and a wildcard alone do not.
    row("item structure under a wildcard", ItemStruct, R"(["locations"])",
        R"([["*", "itemStruct"]])", true);
    // Every location has to be item-shaped for the anchor to hold, so a single other path among
    // them refuses the adapter.
    row("one location not item-shaped", ItemStruct, R"(["locations", 2])",
        R"(["itemInfo", "item"])", false);
    row("a lone wildcard", ItemStruct, R"(["locations"])", R"([["*"]])", false);
    row("module key under the wildcard", ItemStruct, R"(["locations"])",
        R"([["*", "ItemModule"]])", false);
    row("item locations without locations", ItemStruct, R"(["locations"])", QString(), false);
    row("item locations on Instagram", ItemStruct, R"(["platform"])", R"("instagram")", false);
}

void TestSocialRulesValidation::tiktokItemLocations()
{
    checkChange();
}

void TestSocialRulesValidation::postCollections_data()
{
    addChangeColumns();
    const QString field = QStringLiteral(R"({"name": "count", "path": ["c"],)"
                                         R"( "format": "unsignedInteger"})");
    // The field text is inserted at %1, giving a complete collection of four keys that the count
    // rows can repeat.
    const QString collection =
        QStringLiteral(R"({"name": "reactions", "path": ["r", "*"], "identityPath": ["id"],)"
                       R"( "fields": [%1]})")
            .arg(field);
    const auto row = [](const char *name, const char *path, const QString &value,
                        bool accepted) {
        QTest::newRow(name) << FacebookPost << QString::fromLatin1(path) << value << accepted;
    };
    row("no collections", R"(["collections"])", "[]", false);
    row("collections absent", R"(["collections"])", QString(), true);
    // All 8 copies are named "reactions" and still pass, so collection names may repeat, whereas
    // adapter names may not.
    row("8 collections", R"(["collections"])", copies(collection, 8), true);
    row("9 collections", R"(["collections"])", copies(collection, 9), false);
    // The name decides which fields fit. Renaming the collection to "media" while keeping its
    // other fields is refused; the next row also replaces the path and the fields, and passes.
    row("a media collection", R"(["collections", 0, "name"])", R"("media")", false);
    row("a media collection of media fields", R"(["collections", 0])",
        R"({"name": "media", "path": ["m"], "identityPath": ["id"],)"
        R"( "fields": [{"name": "mediaId", "path": ["id"], "format": "stringId"}]})",
        true);
    row("a profile collection in a post", R"(["collections", 0, "name"])",
        R"("profileDetails")", false);
    row("a collection with a fifth key", R"(["collections", 0, "limit"])", "64", false);
    row("a collection that is no object", R"(["collections", 0])", R"("reactions")", false);
    // The identity path takes no wildcard, whereas the path to the items may hold two, as a row
    // further down shows.
    row("identity path with a wildcard", R"(["collections", 0, "identityPath"])",
        R"(["*", "id"])", false);
    row("identity path absent", R"(["collections", 0, "identityPath"])", QString(), false);
    row("items path of two wildcards", R"(["collections", 0, "path"])",
        R"(["*", "edges", "*"])", true);
    row("items path absent", R"(["collections", 0, "path"])", QString(), false);
    row("a collection without fields", R"(["collections", 0, "fields"])", "[]", false);
    // A collection takes 1 to 16 fields, a smaller range than the 0 to 64 of the adapter itself.
    row("16 collection fields", R"(["collections", 0, "fields"])", copies(field, 16), true);
    row("17 collection fields", R"(["collections", 0, "fields"])", copies(field, 17), false);
}

void TestSocialRulesValidation::postCollections()
{
    checkChange();
}

void TestSocialRulesValidation::profileAdapters_data()
{
    addChangeColumns();
    const auto row = [](const char *name, const QString &adapter, const char *path,
                        const QString &value, bool accepted) {
        QTest::newRow(name) << adapter << QString::fromLatin1(path) << value << accepted;
    };
    const char *locations = R"(["locations"])";
    const char *identities = R"(["identities"])";
    const char *guards = R"(["guards"])";
    // Locations: one or two of the platform's own.
    row("both Instagram locations", InstagramProfile, locations,
        R"([["data", "user"], ["data", "xig_user_by_igid_v2", "user_dict"]])", true);
    // Each of the three paths is acceptable by itself, with ["data", "user"] given twice, so the
    // refusal comes from the count alone.
    row("three locations", InstagramProfile, locations,
        R"([["data", "user"], ["data", "xig_user_by_igid_v2", "user_dict"], ["data", "user"]])",
        false);
    row("no locations", InstagramProfile, locations, "[]", false);
    row("locations absent", InstagramProfile, locations, QString(), false);
    row("Facebook location with one result", FacebookProfile, locations,
        R"([["result", "data", "user", "profile_header_renderer", "user"]])", false);
    row("Instagram location on TikTok", TiktokProfile, locations, R"([["data", "user"]])",
        false);
    // Profile locations are compared as whole paths: ["userInfo"] passes, while ["userInfo",
    // "user"] is refused although it starts the same way.
    row("TikTok user info", TiktokProfile, locations, R"([["userInfo"]])", true);
    row("a location one step longer", TiktokProfile, locations, R"([["userInfo", "user"]])",
        false);
    row("a location by wildcard", TiktokProfile, locations, R"([["*"]])", false);
    // Identities: only the platform's combinations, with the required kinds.
    row("Instagram profile id on id", InstagramProfile, R"(["identities", 0, "path"])",
        R"(["id"])", true);
    // The same path that passes on Instagram is refused here, because the permitted identity paths
    // are set for each platform.
    row("TikTok profile id on id", TiktokProfile, R"(["identities", 0, "path"])",
        R"(["id"])", false);
    // Removal goes by index, so entry 1 of the fixture's identities has to be the profile URL for
    // Facebook and, in the row further down, the user name for Instagram.
    row("Facebook without profile URL", FacebookProfile, R"(["identities", 1])", QString(),
        false);
    // A user name is an optional extra on Facebook, where the profile id and the profile URL are
    // the required pair.
    row("Facebook with a user name too", FacebookProfile, R"(["identities", 2])",
        R"({"path": ["username_for_profile"], "kind": "username"})", true);
    row("Instagram with a profile URL", InstagramProfile, R"(["identities", 2])",
        R"({"path": ["url"], "kind": "profileUrl"})", false);
    row("Instagram without user name", InstagramProfile, R"(["identities", 1])", QString(),
        false);
    row("TikTok without profile id", TiktokProfile, identities,
        R"([{"path": ["user", "uniqueId"], "kind": "username"}])", false);
    row("a post identity in a profile", InstagramProfile, R"(["identities", 2])",
        R"({"path": ["code"], "kind": "shortcode"})", false);
    row("a profile identity with a third key", InstagramProfile, R"(["identities", 0, "op"])",
        R"("equals")", false);
    row("a user name under another key", InstagramProfile, R"(["identities", 1, "path"])",
        R"(["full_name"])", false);
    // Guards: TikTok's user object, the others' type name.
    row("TikTok without guard", TiktokProfile, guards, "[]", false);
    // Post adapters accept an "object" guard that carries a value, but a profile adapter's guard
    // does not.
    row("TikTok user guard with a value", TiktokProfile, R"(["guards", 0, "value"])", "1",
        false);
    row("TikTok guard on the author", TiktokProfile, R"(["guards", 0, "path"])", R"(["author"])",
        false);
    row("TikTok type name guard", TiktokProfile, guards,
        R"([{"path": ["__typename"], "op": "equals", "value": "User"}])", false);
    row("Facebook without guard", FacebookProfile, guards, "[]", false);
    // A Facebook profile may be guarded as "User", "Page" or a list of both. Each name in a list
    // has to be one of these, so "Story" beside "User" is refused.
    row("Facebook guard of a page", FacebookProfile, R"(["guards", 0, "value"])", R"("Page")",
        true);
    row("Facebook guard of user or page", FacebookProfile, guards,
        R"([{"path": ["__typename"], "op": "oneOf", "value": ["User", "Page"]}])", true);
    row("Facebook guard of a story", FacebookProfile, R"(["guards", 0, "value"])", R"("Story")",
        false);
    row("Facebook guard of user or story", FacebookProfile, guards,
        R"([{"path": ["__typename"], "op": "oneOf", "value": ["User", "Story"]}])", false);
    row("Facebook guard of no types", FacebookProfile, guards,
        R"([{"path": ["__typename"], "op": "oneOf", "value": []}])", false);
    // Unlike in post adapters, "@type" is not accepted in place of "__typename" here.
    row("Facebook guard on @type", FacebookProfile, R"(["guards", 0, "path"])", R"(["@type"])",
        false);
    row("Facebook object guard", FacebookProfile, guards,
        R"([{"path": ["__typename"], "op": "object"}])", false);
    row("Facebook guard with a fourth key", FacebookProfile, R"(["guards", 0, "note"])", "1",
        false);
    row("Instagram guard of a user", InstagramProfile, guards,
        R"([{"path": ["__typename"], "op": "equals", "value": "User"}])", true);
    row("Instagram guard of a number", InstagramProfile, guards,
        R"([{"path": ["__typename"], "op": "equals", "value": 1}])", false);
}

void TestSocialRulesValidation::profileAdapters()
{
    checkChange();
}

void TestSocialRulesValidation::profileCollections_data()
{
    addChangeColumns();
    const auto row = [](const char *name, const QString &adapter, const char *path,
                        const QString &value, bool accepted) {
        QTest::newRow(name) << adapter << QString::fromLatin1(path) << value << accepted;
    };
    // The collection is borrowed from the fixture's Facebook profile, where it is known to be
    // accepted. The two rows that place it in the other platforms' adapters can then fail only
    // because of the platform.
    const QJsonArray details = rulesAdapter(m_accepted, FacebookProfile)
                                   .value(QLatin1String("collections"))
                                   .toArray();
    // The value column holds JSON text, so the array has to be turned back into text before it
    // goes into a row.
    const QString collection = QJsonDocument(details).toJson(QJsonDocument::Compact);
    row("Instagram with profile details", InstagramProfile, R"(["collections"])", collection,
        false);
    row("TikTok with profile details", TiktokProfile, R"(["collections"])", collection, false);
    // The key is optional, but an empty list is refused, the same as for post adapters.
    row("Facebook without collections", FacebookProfile, R"(["collections"])", QString(), true);
    row("Facebook with no collections", FacebookProfile, R"(["collections"])", "[]", false);
    row("reactions of a profile", FacebookProfile, R"(["collections", 0, "name"])",
        R"("reactions")", false);
    // Takes step 6 out of the fixture's path, which therefore needs at least seven steps for this
    // row to change anything. The path is fixed, so a shortened one is refused.
    row("profile details elsewhere", FacebookProfile, R"(["collections", 0, "path", 6])",
        QString(), false);
    row("profile details by another identity", FacebookProfile,
        R"(["collections", 0, "identityPath"])", R"(["id"])", false);
    row("profile details without fields", FacebookProfile, R"(["collections", 0, "fields"])",
        "[]", false);
    // Replaces the second field as a whole, which shows that a field's path may go more than one
    // step deep, here to "name" inside "icon".
    row("profile details of kind and text", FacebookProfile,
        R"(["collections", 0, "fields", 1])",
        R"({"name": "kind", "path": ["icon", "name"], "format": "text"})", true);
    row("profile details with a fifth key", FacebookProfile,
        R"(["collections", 0, "limit"])", "1", false);
}

void TestSocialRulesValidation::profileCollections()
{
    checkChange();
}

// Starts the tests with a QCoreApplication, so no display is needed. The include that follows
// brings in the meta-object code for the class above, which is necessary because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSocialRulesValidation)
#include "tst_socialrulesvalidation.moc"

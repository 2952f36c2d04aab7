// What the adapter scan and the field extraction share on a segment's JSON:
// paths and wildcards, guards, identities and page provenance.
#include "socialpostmetadataprobe.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that doesn't parse gives an empty document, whose array has no element 0, so the result is
// Undefined rather than an error. A typo in a test row therefore shows up only through the
// comparison.
QJsonValue json(const QByteArray &text)
{
    // Wrapped so that scalars parse too.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// toArray() turns anything that is not an array into an empty one, so a mistyped path becomes the
// empty path.
QJsonArray jsonArray(const QByteArray &text)
{
    return json(text).toArray();
}

// As with jsonArray(), text that is not an object quietly becomes {}.
QJsonObject jsonObject(const QByteArray &text)
{
    return json(text).toObject();
}

// A default-constructed QJsonValue is Null, so the Undefined kind has to be asked for by name. The
// rows use it both for "nothing reached" and for "leave this member out".
const QJsonValue Undefined(QJsonValue::Undefined);

// {"items": [{"id": "0"}, {"id": "1"}, ...]}
QJsonObject items(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject{{"id", QString::number(i)}});
    // The ids are strings, not numbers: items(2) is {"items": [{"id": "0"}, {"id": "1"}]}.
    return {{"items", array}};
}

// {"a": [{"b": [0, 1, ...]}, ...]}: outer objects with inner elements each.
QJsonObject grid(int outer, int inner)
{
    // One inner array is built and put into each outer object. With inner at 0 each object still
    // has its "b", holding an empty array.
    QJsonArray elements;
    for (int i = 0; i < inner; ++i)
        elements.append(i);
    QJsonArray objects;
    for (int i = 0; i < outer; ++i)
        objects.append(QJsonObject{{"b", elements}});
    return {{"a", objects}};
}

// Builds the expected result of expanding one wildcard, in index order. concretePaths({"items"},
// 2, {"id"}) gives [["items",0,"id"],["items",1,"id"]].
QJsonArray concretePaths(const QJsonArray &prefix, int count, const QJsonArray &suffix = {})
{
    QJsonArray paths;
    for (int i = 0; i < count; ++i) {
        QJsonArray path = prefix;
        path.append(i);
        for (const QJsonValue &step : suffix)
            path.append(step);
        // The path goes in as one nested element; its steps are not merged into the outer array.
        paths.append(path);
    }
    return paths;
}

} // namespace

// Qt Test pairs slots by name: a slot ending in _data fills a table first, then the slot without
// the suffix runs once per row. A renamed slot needs its partner renamed too.
// provenanceOfIntakeSegments() has no table and runs once.
class TestExtractionState : public QObject
{
    Q_OBJECT

private slots:
    void valueAtPath_data();
    void valueAtPath();
    void expandPath_data();
    void expandPath();
    void guardHolds_data();
    void guardHolds();
    void identityHolds_data();
    void identityHolds();
    void pageProvenance_data();
    void pageProvenance();
    void provenanceOfIntakeSegments();
};

// Rows of a path and the value it should lead to. Anything that can't be followed exactly ends in
// Undefined, with no conversion of steps and no partial result.
void TestExtractionState::valueAtPath_data()
{
    QTest::addColumn<QJsonArray>("path");
    QTest::addColumn<QJsonValue>("expected");

    // The empty path reaches the document itself, so this literal repeats the one in
    // valueAtPath(). Change both together.
    QTest::newRow("empty path") << QJsonArray() << json(R"({"items":[{"id":"a"},{"id":"b"}],
                                                          "n":null,"s":"x"})");
    QTest::newRow("member") << jsonArray(R"(["s"])") << QJsonValue("x");
    QTest::newRow("element") << jsonArray(R"(["items",1])") << json(R"({"id":"b"})");
    // JSON has one number type, so 1.0 is the same index as 1. A fraction such as 1.5 below is
    // refused, not rounded to an element.
    QTest::newRow("element written 1.0") << jsonArray(R"(["items",1.0])")
                                         << json(R"({"id":"b"})");
    QTest::newRow("member of element") << jsonArray(R"(["items",0,"id"])") << QJsonValue("a");
    // A member that is null counts as reached and gives Null. Only the attempt to step further, in
    // the next row, gives Undefined.
    QTest::newRow("null member") << jsonArray(R"(["n"])") << QJsonValue();
    QTest::newRow("through null") << jsonArray(R"(["n","x"])") << Undefined;
    QTest::newRow("missing key") << jsonArray(R"(["missing"])") << Undefined;
    QTest::newRow("after missing key") << jsonArray(R"(["missing","s"])") << Undefined;
    QTest::newRow("fractional index") << jsonArray(R"(["items",1.5])") << Undefined;
    QTest::newRow("negative index") << jsonArray(R"(["items",-1])") << Undefined;
    QTest::newRow("index past the end") << jsonArray(R"(["items",2])") << Undefined;
    QTest::newRow("index on an object") << jsonArray(R"([0])") << Undefined;
    // The string "0" is a key, not an index, so it finds nothing in an array that does have an
    // element 0.
    QTest::newRow("key on an array") << jsonArray(R"(["items","0"])") << Undefined;
    QTest::newRow("key on a string") << jsonArray(R"(["s","length"])") << Undefined;
    // Only strings and numbers work as steps; the next rows check that other kinds are turned down
    // without being converted.
    QTest::newRow("boolean step") << jsonArray(R"([true])") << Undefined;
    QTest::newRow("null step") << jsonArray(R"([null])") << Undefined;
    QTest::newRow("array step") << jsonArray(R"([["s"]])") << Undefined;
    // A wildcard is no concrete step: it names a member called "*".
    QTest::newRow("star key") << jsonArray(R"(["items","*"])") << Undefined;
}

void TestExtractionState::valueAtPath()
{
    QFETCH(QJsonArray, path);
    QFETCH(QJsonValue, expected);
    const QJsonValue document = json(R"({"items":[{"id":"a"},{"id":"b"}],"n":null,"s":"x"})");
    const QJsonValue reached = SocialPostMetadataProbe::valueAtPath(document, path);
    // Comparing the kinds first makes a mix-up of Null and Undefined fail as just that, before the
    // values are compared.
    QCOMPARE(reached.type(), expected.type());
    QCOMPARE(reached, expected);
}

// Each row gives the concrete paths expected in document order, and whether the expansion should
// report that it stopped short. Wildcards may take 128 elements in total per call.
void TestExtractionState::expandPath_data()
{
    QTest::addColumn<QJsonValue>("document");
    QTest::addColumn<QJsonArray>("rulePath");
    QTest::addColumn<QJsonArray>("paths");
    QTest::addColumn<bool>("limited");

    const QJsonArray a = {"a"};
    // Expected paths for the 10 by 20 grid below. The outer wildcard spends 10 of 128, and the 118
    // left cover five full inner arrays (5 * 20 = 100) and 18 elements of the sixth. Outer objects
    // 6 to 9 yield nothing.
    QJsonArray gridPaths;
    for (int outer = 0; outer < 6; ++outer)
        for (const QJsonValue &path : concretePaths({"a", outer, "b"}, outer < 5 ? 20 : 18))
            gridPaths.append(path);

    // The first 128 elements are kept and the other 72 dropped, which sets the flag.
    QTest::newRow("wildcard over 200 items")
        << QJsonValue(items(200)) << jsonArray(R"(["items","*","id"])")
        << concretePaths({"items"}, 128, {"id"}) << true;
    // Exactly 128 elements use up the budget without losing one, so the flag stays false. It
    // reports a dropped element, not a spent budget.
    QTest::newRow("wildcard over 128 items")
        << QJsonValue(items(128)) << jsonArray(R"(["items","*","id"])")
        << concretePaths({"items"}, 128, {"id"}) << false;
    // 10 elements through the first wildcard leave 118 for the second.
    QTest::newRow("two wildcards share the budget")
        << QJsonValue(grid(10, 20)) << jsonArray(R"(["a","*","b","*"])") << gridPaths << true;
    // The limit stops an element, not an empty array.
    QTest::newRow("spent budget, empty arrays")
        << QJsonValue(grid(128, 0)) << jsonArray(R"(["a","*","b","*"])") << QJsonArray()
        << false;
    // A wildcard steps through arrays only. Members of an object are not visited, and this is an
    // empty result, not a limit.
    QTest::newRow("wildcard on an object")
        << json(R"({"items":{"x":1}})") << jsonArray(R"(["items","*"])") << QJsonArray()
        << false;
    // Null and empty containers are elements like the others, so the paths run from index 0 to 4
    // without gaps.
    QTest::newRow("wildcard keeps every kind of element")
        << json(R"({"items":[1,"x",null,{},[]]})") << jsonArray(R"(["items","*"])")
        << concretePaths({"items"}, 5) << false;
    QTest::newRow("index") << QJsonValue(items(3)) << jsonArray(R"(["items",1])")
                           << jsonArray(R"([["items",1]])") << false;
    QTest::newRow("fractional index") << QJsonValue(items(3)) << jsonArray(R"(["items",1.5])")
                                      << QJsonArray() << false;
    QTest::newRow("negative index") << QJsonValue(items(3)) << jsonArray(R"(["items",-1])")
                                    << QJsonArray() << false;
    // The wildcard passes three elements, but none has "name". Paths that end in nothing are left
    // out, not returned with an Undefined value.
    QTest::newRow("missing member after wildcard")
        << QJsonValue(items(3)) << jsonArray(R"(["items","*","name"])") << QJsonArray()
        << false;
    QTest::newRow("null is reached") << json(R"({"a":null})") << QJsonArray(a)
                                     << jsonArray(R"([["a"]])") << false;
}

void TestExtractionState::expandPath()
{
    QFETCH(QJsonValue, document);
    QFETCH(QJsonArray, rulePath);
    QFETCH(QJsonArray, paths);
    QFETCH(bool, limited);

    // Starts false, so a row that expects a limit passes only if expandPath() sets it.
    bool limit = false;
    const SocialPostMetadataProbe::PathValueList reached =
        SocialPostMetadataProbe::expandPath(document, rulePath, &limit);
    // Collected into one array so that a single comparison covers the number of paths, their order
    // and their steps.
    QJsonArray reachedPaths;
    for (const SocialPostMetadataProbe::PathValue &pair : reached) {
        reachedPaths.append(pair.path);
        // Each value is the one its concrete path leads to.
        QCOMPARE(pair.value, SocialPostMetadataProbe::valueAtPath(document, pair.path));
        // Needed beside the comparison above: for a path that leads nowhere, valueAtPath() gives
        // Undefined as well and the two would agree.
        QVERIFY(!pair.value.isUndefined());
    }
    QCOMPARE(reachedPaths, paths);
    QCOMPARE(limit, limited);
}

// A guard has a path, an op and, for equals and oneOf, a value. The rows cover the three ops, each
// with a missing member, which makes the guard fail.
void TestExtractionState::guardHolds_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QJsonObject>("guard");
    QTest::addColumn<bool>("holds");

    const QJsonObject story =
        jsonObject(R"({"path":["__typename"],"op":"equals","value":"Story"})");
    const QJsonObject postOrVideo =
        jsonObject(R"({"path":["__typename"],"op":"oneOf","value":["Post","Video"]})");
    const QJsonObject author = jsonObject(R"({"path":["author"],"op":"object"})");

    QTest::newRow("equals") << jsonObject(R"({"__typename":"Story"})") << story << true;
    QTest::newRow("equals, other case") << jsonObject(R"({"__typename":"story"})") << story
                                        << false;
    QTest::newRow("equals, missing") << jsonObject(R"({})") << story << false;
    // equals compares the whole value, so an array with the right string inside is not a match.
    // oneOf below differs on this point.
    QTest::newRow("equals, array holding it") << jsonObject(R"({"__typename":["Story"]})")
                                              << story << false;
    // Kinds are not converted: the string "1" does not equal the number 1. The same holds for
    // oneOf further down.
    QTest::newRow("equals, string against number")
        << jsonObject(R"({"n":"1"})") << jsonObject(R"({"path":["n"],"op":"equals","value":1})")
        << false;
    QTest::newRow("equals, deeper path")
        << jsonObject(R"({"node":{"kind":"Story"}})")
        << jsonObject(R"({"path":["node","kind"],"op":"equals","value":"Story"})") << true;
    QTest::newRow("oneOf, member") << jsonObject(R"({"__typename":"Video"})") << postOrVideo
                                   << true;
    QTest::newRow("oneOf, not a member") << jsonObject(R"({"__typename":"Reel"})")
                                         << postOrVideo << false;
    // When the object holds an array, one common member is enough: "Photo" is not in the guard's
    // list, but "Video" is.
    QTest::newRow("oneOf, array containing a member")
        << jsonObject(R"({"__typename":["Photo","Video"]})") << postOrVideo << true;
    QTest::newRow("oneOf, array of others")
        << jsonObject(R"({"__typename":["Photo","Reel"]})") << postOrVideo << false;
    QTest::newRow("oneOf, missing") << jsonObject(R"({})") << postOrVideo << false;
    // oneOf needs a list in the guard. A plain string fails even though it equals the object's
    // value.
    QTest::newRow("oneOf, value not an array")
        << jsonObject(R"({"__typename":"Post"})")
        << jsonObject(R"({"path":["__typename"],"op":"oneOf","value":"Post"})") << false;
    QTest::newRow("oneOf, string against numbers")
        << jsonObject(R"({"n":"1"})") << jsonObject(R"({"path":["n"],"op":"oneOf","value":[1]})")
        << false;
    // This op looks at the kind alone, so an empty object passes, while null, an array and a
    // missing member do not.
    QTest::newRow("object") << jsonObject(R"({"author":{}})") << author << true;
    QTest::newRow("object, null") << jsonObject(R"({"author":null})") << author << false;
    QTest::newRow("object, array") << jsonObject(R"({"author":[{}]})") << author << false;
    QTest::newRow("object, missing") << jsonObject(R"({})") << author << false;
}

void TestExtractionState::guardHolds()
{
    QFETCH(QJsonObject, object);
    QFETCH(QJsonObject, guard);
    QFETCH(bool, holds);
    QCOMPARE(SocialPostMetadataProbe::guardHolds(object, guard), holds);
}

// Each row names a target URL, the kind of identity to check and the value found in the object.
// identityHolds() classifies the URL and puts the value at node.key.
void TestExtractionState::identityHolds_data()
{
    QTest::addColumn<QString>("targetUrl");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("holds");

    const QString facebookPost = "https://www.facebook.com/somepage/posts/123";
    const QString facebookShare = "https://www.facebook.com/share/p/xyz";
    const QString instagramPost = "https://www.instagram.com/p/Cx1abc/";
    const QString tiktokProfile = "https://www.tiktok.com/@Some.User";
    const QString facebookProfile = "https://www.facebook.com/profile.php?id=42";

    QTest::newRow("id, number") << facebookPost << "id" << QJsonValue(123) << true;
    QTest::newRow("id, string") << facebookPost << "id" << QJsonValue("123") << true;
    // Whole numbers match the id as text, however they were written: 123.0 reads as 123. The next
    // row shows that 123.5 is not cut down to 123.
    QTest::newRow("id, whole number as double") << facebookPost << "id" << json("123.0") << true;
    QTest::newRow("id, fraction") << facebookPost << "id" << json("123.5") << false;
    QTest::newRow("id, other") << facebookPost << "id" << QJsonValue("124") << false;
    // The same value passes as "shortcode" for this target below, so the kind decides what it is
    // compared with.
    QTest::newRow("id, target without id") << instagramPost << "id" << QJsonValue("Cx1abc")
                                           << false;
    // An empty value must not count as a match, or an object with a blank id would be taken for
    // the target.
    QTest::newRow("id, empty against share") << facebookShare << "id" << QJsonValue("")
                                             << false;
    // An Undefined value makes identityHolds() build an object without the "node" member.
    QTest::newRow("id, missing value") << facebookPost << "id" << Undefined << false;
    QTest::newRow("unknown post kind reads the id") << facebookPost << "postKey"
                                                    << QJsonValue(123) << true;
    QTest::newRow("shortcode") << instagramPost << "shortcode" << QJsonValue("Cx1abc") << true;
    // Shortcodes differ by case, unlike usernames, which are compared without regard to it below.
    QTest::newRow("shortcode, other case") << instagramPost << "shortcode"
                                           << QJsonValue("cx1abc") << false;
    QTest::newRow("shortcode, target without one") << facebookPost << "shortcode"
                                                   << QJsonValue("123") << false;
    // The URL is matched by the post it points to, not as text, so the query makes no difference.
    // In the next row /reel/ with the same code also names the same post.
    QTest::newRow("permalink") << instagramPost << "permalink"
                               << QJsonValue("https://www.instagram.com/p/Cx1abc/?utm=1") << true;
    QTest::newRow("permalink as reel") << instagramPost << "permalink"
                                       << QJsonValue("https://www.instagram.com/reel/Cx1abc/")
                                       << true;
    QTest::newRow("permalink to another post")
        << instagramPost << "permalink" << QJsonValue("https://www.instagram.com/p/Other1/")
        << false;
    QTest::newRow("permalink to a profile")
        << instagramPost << "permalink" << QJsonValue("https://www.instagram.com/some_user")
        << false;
    QTest::newRow("permalink, not a string") << facebookPost << "permalink" << QJsonValue(123)
                                             << false;

    QTest::newRow("username, case ignored") << tiktokProfile << "username"
                                            << QJsonValue("SOME.user") << true;
    QTest::newRow("username, other") << tiktokProfile << "username" << QJsonValue("someone")
                                     << false;
    QTest::newRow("username, target without one") << facebookProfile << "username"
                                                  << QJsonValue("42") << false;
    // Matches despite the lower-case name and the added query, since it is the profile that
    // counts.
    QTest::newRow("profileUrl") << tiktokProfile << "profileUrl"
                                << QJsonValue("https://www.tiktok.com/@some.user?lang=en")
                                << true;
    QTest::newRow("profileUrl, other profile")
        << tiktokProfile << "profileUrl" << QJsonValue("https://www.tiktok.com/@other") << false;
    QTest::newRow("profileId") << facebookProfile << "profileId" << QJsonValue("42") << true;
    // profileId accepts strings only. This is stricter than "id", where the number 123 matches.
    QTest::newRow("profileId, number") << facebookProfile << "profileId" << QJsonValue(42)
                                       << false;
    QTest::newRow("profileId, target without id") << tiktokProfile << "profileId"
                                                  << QJsonValue("42") << false;
    // "42" passes as profileId for this very target. Kinds meant for posts don't hold when the
    // target is a profile.
    QTest::newRow("post kind in a profile") << facebookProfile << "id" << QJsonValue("42")
                                            << false;
}

void TestExtractionState::identityHolds()
{
    QFETCH(QString, targetUrl);
    QFETCH(QString, kind);
    QFETCH(QJsonValue, value);
    QFETCH(bool, holds);

    const QJsonObject target = SocialPostMetadata::classifyUrl(targetUrl);
    // Without this check, a mistyped URL could make the rows that expect false pass for the wrong
    // reason.
    QVERIFY(target.value("status") != QJsonValue("unsupported"));
    // The unrelated member keeps the object from being empty when the value is left out.
    QJsonObject object{{"other", "x"}};
    if (!value.isUndefined())
        object.insert("node", QJsonObject{{"key", value}});
    const QJsonObject identity{{"path", QJsonArray{"node", "key"}}, {"kind", kind}};
    QCOMPARE(SocialPostMetadataProbe::identityHolds(object, identity, target), holds);
}

// Rows of a script descriptor, a snapshot file (Null for none) and the full provenance expected.
// Members that fail a check are left out altogether, not written empty or shortened.
void TestExtractionState::pageProvenance_data()
{
    QTest::addColumn<QJsonObject>("descriptor");
    QTest::addColumn<QJsonValue>("snapshotFile");
    QTest::addColumn<QJsonObject>("expected");

    // A descriptor without sourceKind stands for a script in the page. The offset fits the text:
    // the prefix "for (;;);" is 9 bytes long, so the JSON starts at byte 9.
    const QJsonObject page = jsonObject(
        R"({"id":"data","type":"application/json","text":"for (;;);{}",
            "segmentIndex":0,"segmentByteOffset":9})");
    // Here sourceKind is present, which changes the expected kind. The second line of the text
    // starts at byte 3, after "{}" and the line break.
    const QJsonObject captured = jsonObject(
        R"({"id":"responses/0001.json","type":"application/json",
            "sourceKind":"captured_response","text":"{}\n{}",
            "sourceUrl":"https://i.instagram.com/api/v1/info/?id=1#x",
            "capturedAtUtc":"2024-05-01T12:00:00+02:00",
            "segmentIndex":1,"segmentByteOffset":3})");
    // The members common to all expected objects. They mirror the fixed arguments in
    // pageProvenance(), so the two must change together.
    const char *base = R"("scriptIndex":3,"adapter":"ig.post","jsonPath":["data",0])";
    // The members are pasted straight after the base, so each argument has to begin with a comma.
    auto expect = [base](const QByteArray &members) {
        return jsonObject("{" + QByteArray(base) + members + "}");
    };
    // Takes the object by value, so page and captured stay as they are for later rows. Undefined
    // removes the key.
    auto with = [](QJsonObject object, const QString &key, const QJsonValue &value) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return object;
    };

    QTest::newRow("page script")
        << page << QJsonValue("snapshots/post.json")
        << expect(R"(,"kind":"script_json","scriptId":"data",
                     "snapshotFile":"snapshots/post.json",
                     "segmentIndex":0,"segmentByteOffset":9)");
    // The empty id drops scriptId, and a file name that climbs out of its directory drops
    // snapshotFile. The rest is still written.
    QTest::newRow("page script, no id, unsafe snapshot file")
        << with(page, "id", "") << QJsonValue("../post.json")
        << expect(R"(,"kind":"script_json","segmentIndex":0,"segmentByteOffset":9)");
    QTest::newRow("page script, id of 256")
        << with(page, "id", QString(256, 'i')) << QJsonValue()
        << expect(",\"kind\":\"script_json\",\"scriptId\":\"" + QByteArray(256, 'i')
                  + "\",\"segmentIndex\":0,\"segmentByteOffset\":9");
    // One character past the limit of 256 for page scripts, and the id is dropped whole.
    QTest::newRow("page script, id of 257")
        << with(page, "id", QString(257, 'i')) << QJsonValue()
        << expect(R"(,"kind":"script_json","segmentIndex":0,"segmentByteOffset":9)");
    // The segment members are copied only if the descriptor has them; no default of 0 is filled
    // in.
    QTest::newRow("descriptor without segment members")
        << with(with(page, "segmentIndex", Undefined), "segmentByteOffset", Undefined)
        << QJsonValue() << expect(R"(,"kind":"script_json","scriptId":"data")");
    // The source URL loses its query and fragment, and the time is converted to UTC with
    // milliseconds: 12:00 at +02:00 becomes 10:00:00.000Z.
    QTest::newRow("captured response")
        << captured << QJsonValue("snapshots/post.json")
        << expect(R"(,"kind":"captured_response_json","scriptId":"responses/0001.json",
                     "snapshotFile":"snapshots/post.json","segmentIndex":1,
                     "segmentByteOffset":3,"sourceKind":"captured_response",
                     "sourceUrl":"https://i.instagram.com/api/v1/info/",
                     "capturedAtUtc":"2024-05-01T10:00:00.000Z")");
    // Captured responses may have ids of up to 512 characters, twice the limit for page scripts.
    QTest::newRow("captured response, id of 512")
        << with(captured, "id", QString(512, 'i')) << QJsonValue()
        << expect(",\"kind\":\"captured_response_json\",\"scriptId\":\"" + QByteArray(512, 'i')
                  + R"(","segmentIndex":1,"segmentByteOffset":3,
                       "sourceKind":"captured_response",
                       "sourceUrl":"https://i.instagram.com/api/v1/info/",
                       "capturedAtUtc":"2024-05-01T10:00:00.000Z")");
    // A time without an offset can't be placed in UTC, so capturedAtUtc is left out. sourceKind
    // and the segment members don't depend on the dropped ones and stay.
    QTest::newRow("captured response, id of 513, no url, inexact time")
        << with(with(with(captured, "id", QString(513, 'i')), "sourceUrl", Undefined),
                "capturedAtUtc", "2024-05-01T12:00:00")
        << QJsonValue()
        << expect(R"(,"kind":"captured_response_json","segmentIndex":1,
                     "segmentByteOffset":3,"sourceKind":"captured_response")");
}

void TestExtractionState::pageProvenance()
{
    QFETCH(QJsonObject, descriptor);
    QFETCH(QJsonValue, snapshotFile);
    QFETCH(QJsonObject, expected);

    // The snapshot has a URL of its own, yet no row expects it in the result: sourceUrl comes from
    // the descriptor alone.
    QJsonObject snapshot{{"url", "https://www.instagram.com/p/Cx1abc/"}};
    // A Null row leaves the key out of the snapshot instead of storing a null under it.
    if (!snapshotFile.isNull())
        snapshot.insert("snapshotFile", snapshotFile);
    QCOMPARE(SocialPostMetadataProbe::pageProvenance(snapshot, 3, descriptor, "ig.post",
                                                     QJsonArray{"data", 0}),
             expected);
}

// Runs the whole chain on a stored snapshot: check, intake into segments, then provenance for one
// of them. The rows above use descriptors written by hand; this one uses what intakeScripts()
// produces.
void TestExtractionState::provenanceOfIntakeSegments()
{
    QFile fixture(QStringLiteral(TESTDATA_DIR "/snapshot-instagram-post.json"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QJsonObject snapshot = QJsonDocument::fromJson(fixture.readAll()).object();
    // The same counter goes to checkSnapshot() first and then on to intakeScripts(), so the order
    // of the two calls matters.
    int budget = 0;
    QJsonArray diagnostics;
    SocialPostMetadataProbe::SegmentList segments;
    QCOMPARE(SocialPostMetadataProbe::checkSnapshot(snapshot, &budget), QString());
    SocialPostMetadataProbe::intakeScripts(snapshot, "instagram", &diagnostics, &segments,
                                           &budget);
    // Element 3 is read next, and QList::at() must not be called with an index out of range.
    QVERIFY(segments.size() > 3);

    // The second line of the first captured response.
    const SocialPostMetadataProbe::Segment &line = segments.at(3);
    const QJsonArray path{"extensions", "is_final"};
    // Confirms that this is the intended segment before its provenance is compared, so a reordered
    // fixture fails here.
    QCOMPARE(SocialPostMetadataProbe::valueAtPath(line.root, path), QJsonValue(true));
    const QJsonObject provenance = SocialPostMetadataProbe::pageProvenance(
        snapshot, line.scriptIndex, line.descriptor, "ig.post", path);
    // scriptIndex is 2 although the segment is number 3 in the list: a script can give several
    // segments, and segmentIndex counts within it. These values, the offset of 73 included, follow
    // the fixture and change with it.
    const QJsonObject expected = jsonObject(
        R"({"kind":"captured_response_json","scriptIndex":2,
          "adapter":"ig.post","jsonPath":["extensions","is_final"],
          "scriptId":"responses/0002.json",
          "snapshotFile":"snapshots/post-0001.json",
          "segmentIndex":1,"segmentByteOffset":73,
          "sourceKind":"captured_response",
          "sourceUrl":"https://www.instagram.com/api/graphql",
          "capturedAtUtc":"2024-05-01T10:00:01.000Z"})");
    QCOMPARE(provenance, expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included after the class, because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestExtractionState)
#include "tst_extractionstate.moc"

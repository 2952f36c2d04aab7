#include "socialpostmetadataprobe.h"

#include <QJsonDocument>
#include <QTest>

using Probe = SocialPostMetadataProbe;
using State = Probe::ExtractionState;

namespace {

QJsonValue json(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

const QJsonObject Descriptor{{"id", ""},
                             {"type", "application/json"},
                             {"text", ""},
                             {"segmentIndex", 0},
                             {"segmentByteOffset", 0}};

const QJsonObject PostTarget{{"status", "direct"}, {"platform", "facebook"}, {"id", "5"}};
const QJsonObject ProfileTarget{{"status", "profile"}, {"platform", "instagram"},
                                {"username", "some_user"}};

// A post adapter on "post_id" with one field, and optionally locations.
QJsonObject postAdapter(const QString &name, const QJsonValue &locations = QJsonValue())
{
    QJsonObject adapter = json(R"({"platform": "facebook", "guards": [],
        "identities": [{"path": ["post_id"], "kind": "id"}],
        "fields": [{"name": "likeCount", "path": ["likes"], "format": "unsignedInteger"}]})")
                              .toObject();
    adapter.insert("name", name);
    if (!locations.isUndefined())
        adapter.insert("locations", locations);
    return adapter;
}

QJsonObject profileAdapter(const QJsonValue &locations)
{
    QJsonObject adapter = json(R"({"name": "ig.profile", "platform": "instagram",
        "targetType": "profile", "guards": [],
        "identities": [{"path": ["pk"], "kind": "profileId"},
                       {"path": ["username"], "kind": "username"}],
        "fields": [{"name": "profileFollowerCount", "path": ["followers"],
                    "format": "unsignedInteger"}]})")
                              .toObject();
    adapter.insert("locations", locations);
    return adapter;
}

State scanned(const QJsonObject &target, const QJsonArray &adapters, const QJsonValue &segment,
              int matchCount = 0)
{
    State state;
    state.documentTarget = target;
    state.adapterList = adapters;
    state.snapshot = QJsonObject{{"url", "u"}};
    state.matchCount = matchCount;
    Probe::scanAdapters(segment, QJsonArray(), 4, Descriptor, &state);
    return state;
}

QJsonArray matchedPaths(const State &state)
{
    QJsonArray paths;
    for (const QJsonValue &record : state.matchList)
        paths.append(record.toObject().value("jsonPath"));
    return paths;
}

QStringList likeValues(const State &state)
{
    QStringList values;
    for (const QJsonValue &candidate : state.fieldCandidates.value("likeCount").toArray())
        values.append(candidate.toObject().value("value").toString());
    return values;
}

} // namespace

class TestSocialAdapterScan : public QObject
{
    Q_OBJECT

private slots:
    void locations_data();
    void locations();
    void kindsNeverCross_data();
    void kindsNeverCross();
    void matchRecord();
    void twoAdaptersOnOneObject();
    void guardsAndIdentities_data();
    void guardsAndIdentities();
    void skippedKeys_data();
    void skippedKeys();
    void matchLimit();
    void candidateLimitStopsTheWalk();
};

void TestSocialAdapterScan::locations_data()
{
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QJsonObject>("adapter");
    QTest::addColumn<QByteArray>("segment");
    QTest::addColumn<QByteArray>("paths");

    const QByteArray nested = R"({"post_id": "5", "a": {"post_id": 5, "b": [{"post_id": "5"}]},
        "c": {"post_id": "6"}})";
    QTest::newRow("no locations: every object")
        << PostTarget << postAdapter("p") << nested << QByteArray(R"([[], ["a"], ["a", "b", 0]])");
    QTest::newRow("empty locations: every object")
        << PostTarget << postAdapter("p", QJsonArray()) << nested
        << QByteArray(R"([[], ["a"], ["a", "b", 0]])");
    QTest::newRow("suffix under a member and under an element")
        << PostTarget << postAdapter("p", json(R"([["media", "*"]])"))
        << QByteArray(R"({"media": {"x": {"post_id": "5"}},
                          "list": [{"media": [{"post_id": "5"}]}]})")
        << QByteArray(R"([["list", 0, "media", 0], ["media", "x"]])");
    QTest::newRow("whole-path location matches as a suffix")
        << PostTarget << postAdapter("p", json(R"([["node"]])"))
        << QByteArray(R"({"node": {"post_id": "5", "node": {"post_id": "5"}}})")
        << QByteArray(R"([["node"], ["node", "node"]])");
    QTest::newRow("pattern longer than the path")
        << PostTarget << postAdapter("p", json(R"([["a", "b", "c"]])"))
        << QByteArray(R"({"b": {"c": {"post_id": "5"}}})") << QByteArray("[]");
    QTest::newRow("index step matches only that index")
        << PostTarget << postAdapter("p", json(R"([["items", 1]])"))
        << QByteArray(R"({"items": [{"post_id": "5"}, {"post_id": "5"}]})")
        << QByteArray(R"([["items", 1]])");
    QTest::newRow("item list: elements only, with string ids")
        << QJsonObject{{"status", "direct"}, {"platform", "tiktok"}, {"id", "5"}}
        << json(R"({"name": "t", "platform": "tiktok", "guards": [],
                    "locations": [["itemList", "*"]],
                    "identities": [{"path": ["id"], "kind": "id"}], "fields": []})")
               .toObject()
        << QByteArray(R"({"itemList": [{"id": 5}, {"id": "5"}],
                          "x": {"itemList": {"k": {"id": "5"}}}})")
        << QByteArray(R"([["itemList", 1]])");
    QTest::newRow("profile: exact path only")
        << ProfileTarget << profileAdapter(json(R"([["data", "user"]])"))
        << QByteArray(R"({"data": {"user": {"pk": "1", "username": "some_user", "full_name": "S",
                          "data": {"user": {"pk": "1", "username": "some_user",
                                            "full_name": "S"}}}}})")
        << QByteArray(R"([["data", "user"]])");
    QTest::newRow("profile: path under an array root")
        << ProfileTarget << profileAdapter(json(R"([["a"], ["data", "user"]])"))
        << QByteArray(R"([{"data": {"user": {"pk": "1", "username": "some_user",
                                             "full_name": "S"}}}])")
        << QByteArray("[]");
}

void TestSocialAdapterScan::locations()
{
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, adapter);
    QFETCH(QByteArray, segment);
    QFETCH(QByteArray, paths);

    const State state = scanned(target, QJsonArray{adapter}, json(segment));
    QCOMPARE(matchedPaths(state), json(paths).toArray());
    QCOMPARE(state.matchCount, int(state.matchList.size()));
    QVERIFY(!state.abortFlag);
    QVERIFY(!state.skippedKeyFlag);
}

void TestSocialAdapterScan::kindsNeverCross_data()
{
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QJsonObject>("adapter");
    QTest::addColumn<QByteArray>("segment");

    QJsonObject asPost = postAdapter("p");
    QTest::newRow("profile adapter in a post document")
        << QJsonObject{{"status", "direct"}, {"platform", "instagram"}, {"id", "1"}}
        << profileAdapter(json(R"([["data", "user"]])"))
        << QByteArray(R"({"data": {"user": {"pk": "1", "username": "some_user",
                                             "full_name": "S"}}})");
    QTest::newRow("post adapter in a profile document")
        << QJsonObject{{"status", "profile"}, {"platform", "facebook"}, {"id", "5"}} << asPost
        << QByteArray(R"({"post_id": "5"})");
    asPost.insert("platform", "instagram");
    QTest::newRow("other platform") << PostTarget << asPost << QByteArray(R"({"post_id": "5"})");
}

void TestSocialAdapterScan::kindsNeverCross()
{
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, adapter);
    QFETCH(QByteArray, segment);

    const State state = scanned(target, QJsonArray{adapter}, json(segment));
    QVERIFY(state.matchList.isEmpty());
    QVERIFY(state.fieldCandidates.isEmpty());
}

void TestSocialAdapterScan::matchRecord()
{
    QJsonObject adapter = postAdapter("p");
    adapter.insert("identities", json(R"([{"path": ["post_id"], "kind": "id"},
        {"path": ["other"], "kind": "id"}, {"path": ["legacy"], "kind": "id"}])"));
    const State state = scanned(PostTarget, QJsonArray{adapter},
                                json(R"({"x": [{"post_id": "5", "legacy": 5, "likes": 9}]})"));
    QCOMPARE(state.matchList.size(), 1);
    const QJsonObject record = state.matchList.at(0).toObject();
    QCOMPARE(record.value("kind").toString(), QString("script_json"));
    QCOMPARE(record.value("adapter").toString(), QString("p"));
    QCOMPARE(record.value("scriptIndex").toInt(), 4);
    QCOMPARE(record.value("jsonPath").toArray(), json(R"(["x", 0])").toArray());
    QCOMPARE(record.value("identityPaths").toArray(),
             json(R"([["x", 0, "post_id"], ["x", 0, "legacy"]])").toArray());
    QCOMPARE(likeValues(state), QStringList{"9"});
}

void TestSocialAdapterScan::twoAdaptersOnOneObject()
{
    QJsonObject second = postAdapter("second");
    second.insert("fields", json(R"([{"name": "shareCount", "path": ["shares"],
                                      "format": "unsignedInteger"}])"));
    const State state = scanned(PostTarget, QJsonArray{postAdapter("first"), second},
                                json(R"({"post_id": "5", "likes": 1, "shares": 2,
                                         "inner": {"post_id": "5", "likes": 3}})"));
    QStringList order;
    for (const QJsonValue &record : state.matchList)
        order.append(record.toObject().value("adapter").toString() + "@"
                     + QString::number(record.toObject().value("jsonPath").toArray().size()));
    // Pre-order: the object's adapters in list order, then its members.
    QCOMPARE(order, (QStringList{"first@0", "second@0", "first@1", "second@1"}));
    QCOMPARE(likeValues(state), (QStringList{"1", "3"}));
    QCOMPARE(state.fieldCandidates.value("shareCount").toArray().size(), 1);
}

void TestSocialAdapterScan::guardsAndIdentities_data()
{
    QTest::addColumn<QByteArray>("guards");
    QTest::addColumn<QByteArray>("segment");
    QTest::addColumn<bool>("matches");

    const QByteArray story = R"([{"path": ["__typename"], "op": "equals", "value": "Story"}])";
    QTest::newRow("guard holds")
        << story << QByteArray(R"({"__typename": "Story", "post_id": "5", "likes": 1})") << true;
    QTest::newRow("guard fails")
        << story << QByteArray(R"({"__typename": "story", "post_id": "5", "likes": 1})")
        << false;
    QTest::newRow("guards hold, no identity holds")
        << story << QByteArray(R"({"__typename": "Story", "post_id": "6", "likes": 1})")
        << false;
    QTest::newRow("every guard must hold")
        << QByteArray(R"([{"path": ["__typename"], "op": "equals", "value": "Story"},
                          {"path": ["author"], "op": "object"}])")
        << QByteArray(R"({"__typename": "Story", "post_id": "5", "author": null, "likes": 1})")
        << false;
}

void TestSocialAdapterScan::guardsAndIdentities()
{
    QFETCH(QByteArray, guards);
    QFETCH(QByteArray, segment);
    QFETCH(bool, matches);

    QJsonObject adapter = postAdapter("p");
    adapter.insert("guards", json(guards));
    const State state = scanned(PostTarget, QJsonArray{adapter}, json(segment));
    QCOMPARE(state.matchList.size(), matches ? 1 : 0);
    QCOMPARE(state.fieldCandidates.isEmpty(), !matches);
}

void TestSocialAdapterScan::skippedKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("skipped");

    QTest::newRow("256 units") << QString(256, 'k') << false;
    QTest::newRow("257 units") << QString(257, 'k') << true;
    QTest::newRow("line feed") << QString("a\nb") << true;
    QTest::newRow("unit separator") << QString("a\x1f") << true;
    QTest::newRow("delete") << QString("a\x7f") << true;
    QTest::newRow("blank and non-ASCII") << QString("a b\u00e9") << false;
}

void TestSocialAdapterScan::skippedKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, skipped);

    const QJsonObject match{{"post_id", "5"}};
    const QJsonObject segment{{key, match}, {"sibling", match}};
    const State state = scanned(PostTarget, QJsonArray{postAdapter("p")}, segment);
    QCOMPARE(state.skippedKeyFlag, skipped);
    QCOMPARE(state.matchList.size(), skipped ? 1 : 2);
    QCOMPARE(matchedPaths(state).contains(QJsonArray{"sibling"}), true);
}

void TestSocialAdapterScan::matchLimit()
{
    const QJsonValue segment = json(R"([{"post_id": "5", "likes": 1}, {"post_id": "5",
                                       "likes": 2}, {"post_id": "5", "likes": 3}])");
    const State state = scanned(PostTarget, QJsonArray{postAdapter("p")}, segment, 255);
    QVERIFY(state.abortFlag);
    QCOMPARE(state.matchList.size(), 1);
    // The 257th match is neither recorded nor extracted, and the walk ends.
    QCOMPARE(likeValues(state), QStringList{"1"});
}

void TestSocialAdapterScan::candidateLimitStopsTheWalk()
{
    QJsonObject adapter = postAdapter("p");
    adapter.insert("fields", json(R"([{"name": "likeCount", "path": ["likes"],
        "format": "unsignedInteger"}, {"name": "shareCount", "path": ["likes"],
        "format": "unsignedInteger"}])"));
    adapter.insert("collections", json(R"([{"name": "reactions", "path": ["r"],
        "identityPath": ["id"], "fields": [{"name": "count", "path": ["n"],
        "format": "unsignedInteger"}]}])"));
    State state;
    state.documentTarget = PostTarget;
    state.adapterList = QJsonArray{adapter};
    state.fieldCandidateCount = 2047;
    Probe::scanAdapters(json(R"([{"post_id": "5", "likes": 1, "r": {"id": "r1", "n": 1}},
                                 {"post_id": "5", "likes": 2}])"),
                        QJsonArray(), 0, Descriptor, &state);
    QVERIFY(state.abortFlag);
    QCOMPARE(state.matchList.size(), 1);
    QCOMPARE(likeValues(state), QStringList{"1"});
    QVERIFY(!state.fieldCandidates.contains("shareCount"));
    QVERIFY(!state.collections.contains("reactions"));
}

QTEST_GUILESS_MAIN(TestSocialAdapterScan)
#include "tst_socialadapterscan.moc"

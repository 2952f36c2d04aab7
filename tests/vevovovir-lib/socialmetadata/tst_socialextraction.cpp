#include "socialmetadata/socialpostmetadata.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cmath>
#include <thread>
#include <vector>

namespace {

QByteArray fixtureBytes(const QString &name)
{
    QFile file(QStringLiteral(TESTDATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject fixture(const QString &name)
{
    return QJsonDocument::fromJson(fixtureBytes(name)).object();
}

QJsonValue json(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

QJsonObject rules()
{
    static const QJsonObject object = fixture("extraction-rules.json");
    return object;
}

QJsonObject rulesAdapter(const QString &name)
{
    for (const QJsonValue &adapter : rules().value("adapters").toArray()) {
        if (adapter.toObject().value("name") == name)
            return adapter.toObject();
    }
    return QJsonObject();
}

QJsonObject script(const QJsonValue &content)
{
    const QByteArray text = content.isObject()
                                ? QJsonDocument(content.toObject()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(content.toArray()).toJson(QJsonDocument::Compact);
    return QJsonObject{{"id", ""}, {"type", "application/json"}, {"text", QString(text)}};
}

QJsonObject snapshot(const QString &url, const QJsonArray &scripts = QJsonArray())
{
    return QJsonObject{{"url", url}, {"observedAtUtc", "2024-05-01T10:00:00Z"},
                       {"scripts", scripts}};
}

QStringList codes(const QJsonObject &document)
{
    QStringList list;
    for (const QJsonValue &entry : document.value("diagnostics").toArray())
        list.append(entry.toObject().value("code").toString());
    return list;
}

QJsonObject field(const QJsonObject &document, const QString &name)
{
    return document.value("fields").toObject().value(name).toObject();
}

QStringList candidateValues(const QJsonObject &entry)
{
    QStringList values;
    for (const QJsonValue &candidate : entry.value("candidates").toArray())
        values.append(candidate.toObject().value("value").toString());
    return values;
}

QStringList provenanceKinds(const QJsonObject &entry)
{
    QStringList kinds;
    for (const QJsonValue &provenance : entry.value("provenance").toArray())
        kinds.append(provenance.toObject().value("kind").toString());
    return kinds;
}

const QString InstagramPost = QStringLiteral("https://www.instagram.com/p/Cx1abc/");
const QString FacebookPost = QStringLiteral("https://www.facebook.com/SomePage/posts/5");

QJsonObject instagramMedia(const QJsonValue &likes)
{
    return QJsonObject{{"code", "Cx1abc"}, {"like_count", likes}};
}

QJsonObject facebookStory(const QJsonValue &extra = QJsonValue())
{
    QJsonObject story{{"__typename", "Story"}, {"post_id", "5"}};
    if (extra.isObject()) {
        const QJsonObject members = extra.toObject();
        for (auto member = members.constBegin(); member != members.constEnd(); ++member)
            story.insert(member.key(), member.value());
    }
    return story;
}

QJsonArray reactionEdges(int count, bool distinct)
{
    QJsonArray edges;
    for (int index = 0; index < count; ++index)
        edges.append(QJsonObject{
            {"node", QJsonObject{{"id", QString::number(distinct ? 100 + index : 100)}}},
            {"reaction_count", 1}});
    return edges;
}

QJsonObject storyWithReactions(const QJsonArray &edges)
{
    const QJsonObject reactions{{"top_reactions", QJsonObject{{"edges", edges}}}};
    return facebookStory(QJsonObject{{"feedback", reactions}});
}

// Random damage for the seeded robustness test: values that the engine's tests
// and limits care about, in shapes it must take without harm.
QJsonValue randomValue(QRandomGenerator *random)
{
    static const QStringList texts{
        "", "5", "0", "-1", "1234567890", "100000000000001", "3141592653_42", "Story", "User",
        "Cx1abc", "some.person", "https://www.facebook.com/profile.php?id=100000000000001",
        "https://www.facebook.com/SomePage/posts/1234567890", "\x01\n", "for (;;);{}",
        QString(5000, 'x'), QString(300, QChar(0x00e9))};
    static const QStringList keys{"post_id", "__typename", "id", "feedback", "top_reactions",
                                  "edges", "node", "url", "name", "header_top_row",
                                  "profile_user", "result", "data", "user", "actors",
                                  QString(257, 'k'), "a\tb"};
    switch (random->bounded(7)) {
    case 0:
        return QJsonValue();
    case 1:
        return random->bounded(2) == 1;
    case 2:
        return (random->bounded(2.0) - 1.0) * std::pow(10.0, random->bounded(20));
    case 3:
        return texts.at(random->bounded(texts.size()));
    case 4: {
        QJsonValue nested = QJsonArray{texts.at(random->bounded(texts.size()))};
        for (int level = random->bounded(70); level > 0; --level)
            nested = QJsonArray{nested};
        return nested;
    }
    case 5: {
        QJsonArray array;
        for (int index = random->bounded(150); index > 0; --index)
            array.append(QJsonObject{{keys.at(random->bounded(keys.size())),
                                      texts.at(random->bounded(texts.size()))}});
        return array;
    }
    default: {
        QJsonObject object;
        for (int index = random->bounded(6); index > 0; --index)
            object.insert(keys.at(random->bounded(keys.size())),
                          texts.at(random->bounded(texts.size())));
        return object;
    }
    }
}

// The value with one place replaced, added or removed; a string holding JSON
// (a script's text) may be damaged inside. The top two levels are kept, so
// that most damage reaches the scripts rather than the snapshot's shape.
QJsonValue damaged(const QJsonValue &value, QRandomGenerator *random, int depth = 0)
{
    if (depth > 1 && random->bounded(5) == 0)
        return randomValue(random);
    if (value.isString()) {
        const QJsonDocument inner = QJsonDocument::fromJson(value.toString().toUtf8());
        if (inner.isNull())
            return value;
        const QJsonValue root = inner.isObject() ? QJsonValue(inner.object())
                                                 : QJsonValue(inner.array());
        const QJsonValue changed = damaged(root, random, depth + 1);
        return QString::fromUtf8(changed.isObject()
                                     ? QJsonDocument(changed.toObject()).toJson()
                                     : QJsonDocument(changed.toArray()).toJson());
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        const QStringList names = object.keys();
        if (names.isEmpty() || random->bounded(6) == 0) {
            object.insert(QString("k%1").arg(random->bounded(3)), randomValue(random));
        } else {
            const QString name = names.at(random->bounded(names.size()));
            if (depth > 1 && random->bounded(8) == 0)
                object.remove(name);
            else
                object.insert(name, damaged(object.value(name), random, depth + 1));
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        if (array.isEmpty() || random->bounded(6) == 0) {
            array.append(randomValue(random));
        } else {
            const qsizetype index = random->bounded(array.size());
            array.replace(index, damaged(array.at(index), random, depth + 1));
        }
        return array;
    }
    return value;
}

} // namespace

class TestSocialExtraction : public QObject
{
    Q_OBJECT

private slots:
    void capturedPost();
    void capturedPostCollections();
    void capturedProfile();
    void acceptedRulesPassTheCheck();
    void rulesRefused_data();
    void rulesRefused();
    void snapshotRefused_data();
    void snapshotRefused();
    void largestSnapshotIsRead();
    void snapshotShapeRefused_data();
    void snapshotShapeRefused();
    void observedTime_data();
    void observedTime();
    void canonicalTargets_data();
    void canonicalTargets();
    void urlCandidates();
    void postIdFromUrlOnlyAsFallback();
    void conflictAcrossSegments();
    void partialFromSkippedSource();
    void segmentOverTheLimitIsDropped();
    void domIsReportedOnly();
    void limitFlags_data();
    void limitFlags();
    void concurrentExtractions();
    void randomDamageKeepsTheDocumentSound();
};

void TestSocialExtraction::capturedPost()
{
    const QJsonObject document =
        SocialPostMetadata::extractSnapshot(rules(), fixtureBytes("captured-facebook-post.json"));

    QCOMPARE(document.value("status").toString(), QString("matched"));
    QCOMPARE(document.value("sourceStatus").toString(), QString("complete"));
    QCOMPARE(codes(document), QStringList());
    QCOMPARE(document.value("schemaVersion").toInt(), 1);
    QCOMPARE(document.value("ruleVersion").toString(), QString("2.1.0.7"));
    QCOMPARE(document.value("platform").toString(), QString("facebook"));
    const QString url = "https://www.facebook.com/SomePage/posts/1234567890";
    QCOMPARE(document.value("documentUrl").toString(), url);
    QCOMPARE(document.value("observedAtUtc").toString(), QString("2024-05-01T10:00:00.000Z"));

    const QJsonObject urlProvenance{{"kind", "url"},
                                    {"snapshotProperty", "url"},
                                    {"url", url},
                                    {"snapshotFile", "snapshots/post-0001.json"}};
    const QJsonObject target{{"url", url},          {"type", "post"},
                             {"source", "url"},     {"id", "1234567890"},
                             {"provenance", QJsonArray{urlProvenance}}};
    QCOMPARE(document.value("target").toObject(), target);
    const QJsonArray canonical = document.value("canonicalCandidates").toArray();
    QCOMPARE(canonical.size(), 1);
    QCOMPARE(canonical.at(0).toObject().value("source").toString(), QString("canonicalUrl"));
    QVERIFY(!document.contains("targetCandidates"));

    const QJsonObject fields = document.value("fields").toObject();
    QCOMPARE(fields.size(), 36);
    QVERIFY(!fields.contains("videoId"));
    const QList<std::pair<QString, QString>> found = {
        {"postId", "1234567890"},      {"authorId", "100000000000001"},
        {"displayName", "Some Page"},  {"postText", "Hello world"},
        {"reactionCount", "42"},       {"shareCount", "3"},
        {"publishedAt", "2024-05-01T10:00:00.000Z"}};
    for (const auto &[name, value] : found) {
        QCOMPARE(field(document, name).value("status").toString(), QString("found"));
        QCOMPARE(field(document, name).value("value").toString(), value);
    }
    QCOMPARE(field(document, "likeCount").value("status").toString(), QString("not_found"));
    // Page data from the script and from the captured response agree.
    QCOMPARE(provenanceKinds(field(document, "postId")),
             (QStringList{"script_json", "captured_response_json"}));
    const QJsonObject published = field(document, "publishedAt");
    QCOMPARE(published.value("rawValue").toString(), QString("1714557600"));
    QCOMPARE(published.value("unit").toString(), QString("unixSeconds"));
    QCOMPARE(published.value("precision").toString(), QString("second"));

    const QJsonObject response =
        field(document, "reactionCount").value("provenance").toArray().at(1).toObject();
    const QJsonObject expectedResponse{
        {"kind", "captured_response_json"},
        {"scriptIndex", 1},
        {"adapter", "facebook.story"},
        {"jsonPath", json(R"(["data", "node", "feedback", "reaction_count", "count"])")},
        {"scriptId", "responses/0001.json"},
        {"snapshotFile", "snapshots/post-0001.json"},
        {"segmentIndex", 0},
        {"segmentByteOffset", 9},
        {"sourceKind", "captured_response"},
        {"sourceUrl", "https://www.facebook.com/api/graphql/"},
        {"capturedAtUtc", "2024-05-01T10:00:05.000Z"}};
    QCOMPARE(response, expectedResponse);

    const QJsonArray matched = document.value("matchedSources").toArray();
    QCOMPARE(matched.size(), 2);
    QCOMPARE(matched.at(0).toObject().value("jsonPath").toArray(),
             json(R"(["require", 0, 3, 1, "__bbox", "result", "data", "node"])").toArray());
    QCOMPARE(matched.at(0).toObject().value("identityPaths").toArray(),
             json(R"([["require", 0, 3, 1, "__bbox", "result", "data", "node", "post_id"]])")
                 .toArray());
    QCOMPARE(matched.at(1).toObject().value("scriptIndex").toInt(), 1);
    QCOMPARE(document.value("identityEvidence").toArray(), QJsonArray());
}

void TestSocialExtraction::capturedPostCollections()
{
    const QJsonObject document =
        SocialPostMetadata::extractSnapshot(rules(), fixtureBytes("captured-facebook-post.json"));
    const QJsonObject collections = document.value("collections").toObject();
    QCOMPARE(collections.keys(), QStringList{"reactions"});
    QVERIFY(!document.contains("collectionOmittedObservations"));
    const QJsonArray reactions = collections.value("reactions").toArray();
    QCOMPARE(reactions.size(), 2);
    const QJsonObject like = reactions.at(0).toObject();
    QCOMPARE(like.value("identity").toString(), QString("1635855486666999"));
    const QJsonObject likeFields = like.value("fields").toObject();
    QCOMPARE(likeFields.keys(), (QStringList{"count", "name", "reactionId"}));
    QCOMPARE(likeFields.value("name").toObject().value("value").toString(), QString("Like"));
    const QJsonObject count = likeFields.value("count").toObject();
    QCOMPARE(count.value("value").toString(), QString("40"));
    QCOMPARE(provenanceKinds(count), (QStringList{"script_json", "captured_response_json"}));
    QCOMPARE(count.value("provenance").toArray().at(0).toObject().value("jsonPath").toArray(),
             json(R"(["require", 0, 3, 1, "__bbox", "result", "data", "node", "feedback",
                      "top_reactions", "edges", 0, "reaction_count"])")
                 .toArray());
    QCOMPARE(reactions.at(1).toObject().value("identity").toString(),
             QString("1678524932434102"));
}

void TestSocialExtraction::capturedProfile()
{
    const QJsonObject document = SocialPostMetadata::extractSnapshot(
        rules(), fixtureBytes("captured-facebook-profile.json"));

    QCOMPARE(document.value("status").toString(), QString("matched"));
    QCOMPARE(document.value("sourceStatus").toString(), QString("complete"));
    QCOMPARE(codes(document), QStringList());
    const QString url = "https://www.facebook.com/profile.php?id=100000000000001";
    QCOMPARE(document.value("documentUrl").toString(), url);
    const QJsonObject target = document.value("target").toObject();
    QCOMPARE(target.value("type").toString(), QString("profile"));
    QCOMPARE(target.value("id").toString(), QString("100000000000001"));
    QVERIFY(!target.contains("username"));
    QVERIFY(!document.contains("canonicalCandidates"));

    QCOMPARE(document.value("fields").toObject().size(), 27);
    const QList<std::pair<QString, QString>> found = {
        {"profileId", "100000000000001"}, {"displayName", "Some Person"},
        {"username", "some.person"},      {"profileUrl", url},
        {"profileVerified", "false"},     {"profileFollowerCount", "1200"}};
    for (const auto &[name, value] : found) {
        QCOMPARE(field(document, name).value("status").toString(), QString("found"));
        QCOMPARE(field(document, name).value("value").toString(), value);
    }
    // The friend's header and the header shown for another user add nothing.
    QCOMPARE(candidateValues(field(document, "profileFollowerCount")), QStringList{"1200"});
    const QJsonArray matched = document.value("matchedSources").toArray();
    QCOMPARE(matched.size(), 2);
    QCOMPARE(matched.at(0).toObject().value("segmentIndex").toInt(), 0);
    QCOMPARE(matched.at(1).toObject().value("segmentIndex").toInt(), 2);

    const QJsonArray details =
        document.value("collections").toObject().value("profileDetails").toArray();
    QStringList seen;
    for (const QJsonValue &item : details) {
        const QJsonObject fields = item.toObject().value("fields").toObject();
        seen.append(item.toObject().value("identity").toString() + ": "
                    + fields.value("text").toObject().value("value").toString());
    }
    QCOMPARE(seen, (QStringList{"current_city: Lives in Springfield", "work: Works at Example"}));
}

void TestSocialExtraction::acceptedRulesPassTheCheck()
{
    QJsonObject parsed;
    QVERIFY(SocialPostMetadata::parseRules(fixtureBytes("extraction-rules.json"), &parsed,
                                           nullptr));
    const QJsonObject document = SocialPostMetadata::extract(parsed, snapshot(InstagramPost));
    QCOMPARE(document.value("status").toString(), QString("not_found"));
    QCOMPARE(document.value("ruleVersion").toString(), QString("2.1.0.7"));
}

void TestSocialExtraction::rulesRefused_data()
{
    QTest::addColumn<QJsonObject>("rulesObject");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("fieldCount");

    QJsonObject extraKey = rules();
    extraKey.insert("comment", "x");
    // Valid in every other respect, but over 262144 bytes once written.
    QJsonArray fields;
    for (int index = 0; index < 64; ++index)
        fields.append(QJsonObject{{"name", "likeCount"},
                                  {"path", QJsonArray{QString(128, QChar('a' + index % 26))}},
                                  {"format", "unsignedInteger"}});
    QJsonArray adapters;
    for (int index = 0; index < 24; ++index) {
        QJsonObject adapter = rulesAdapter("instagram.media");
        adapter.insert("name", QString("a%1").arg(index));
        adapter.insert("fields", fields);
        adapters.append(adapter);
    }
    QJsonObject large = rules();
    large.insert("adapters", adapters);
    QTest::newRow("extra key, post URL") << extraKey << InstagramPost << 36;
    QTest::newRow("extra key, profile URL")
        << extraKey << QString("https://www.instagram.com/some_user/") << 27;
    QTest::newRow("empty rules") << QJsonObject() << FacebookPost << 36;
    QTest::newRow("larger than its limit") << large << FacebookPost << 36;
}

void TestSocialExtraction::rulesRefused()
{
    QFETCH(QJsonObject, rulesObject);
    QFETCH(QString, url);
    QFETCH(int, fieldCount);

    const QJsonObject document = SocialPostMetadata::extract(rulesObject, snapshot(url));
    QCOMPARE(document.value("status").toString(), QString("invalid_rules"));
    QCOMPARE(document.value("diagnostics").toArray(),
             (QJsonArray{QJsonObject{{"code", "rules_invalid"}}}));
    QCOMPARE(document.value("ruleVersion").toString(), QString());
    QCOMPARE(document.value("documentUrl").toString(), QString());
    QCOMPARE(document.value("target").toObject(), QJsonObject());
    QCOMPARE(document.value("fields").toObject().size(), fieldCount);
    QVERIFY(!document.contains("matchedSources"));
}

void TestSocialExtraction::snapshotRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");

    const QByteArray valid = QJsonDocument(snapshot(InstagramPost)).toJson();
    QTest::newRow("one byte too large")
        << valid + QByteArray(SocialPostMetadata::MaximumSnapshotBytes + 1 - valid.size(), ' ')
        << "snapshot_too_large";
    QTest::newRow("65 levels, not even JSON") << QByteArray(65, '[') << "snapshot_too_deep";
    QTest::newRow("array at the top") << QByteArray("[{}]") << "snapshot_malformed";
    QTest::newRow("cut short") << valid.left(valid.size() - 2) << "snapshot_malformed";
    QTest::newRow("empty") << QByteArray() << "snapshot_malformed";
}

void TestSocialExtraction::snapshotRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);

    const QJsonObject document = SocialPostMetadata::extractSnapshot(rules(), bytes);
    QCOMPARE(document.value("status").toString(), QString("invalid_snapshot"));
    QCOMPARE(document.value("diagnostics").toArray(), (QJsonArray{QJsonObject{{"code", code}}}));
    QCOMPARE(document.value("ruleVersion").toString(), QString());
    QCOMPARE(document.value("fields").toObject().size(), 36);
}

void TestSocialExtraction::largestSnapshotIsRead()
{
    QJsonObject object = snapshot(InstagramPost, QJsonArray{script(instagramMedia(3))});
    object.insert("padding", QString());
    const qsizetype size = QJsonDocument(object).toJson(QJsonDocument::Compact).size();
    object.insert("padding", QString(SocialPostMetadata::MaximumSnapshotBytes - size, 'p'));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QCOMPARE(bytes.size(), SocialPostMetadata::MaximumSnapshotBytes);

    const QJsonObject document = SocialPostMetadata::extractSnapshot(rules(), bytes);
    QCOMPARE(document.value("status").toString(), QString("matched"));
    QCOMPARE(field(document, "likeCount").value("value").toString(), QString("3"));
}

void TestSocialExtraction::snapshotShapeRefused_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<QString>("code");

    QJsonObject scriptsObject = snapshot(InstagramPost);
    scriptsObject.insert("scripts", QJsonObject());
    QJsonArray values;
    for (int index = 0; index < SocialPostMetadata::MaximumNodes; ++index)
        values.append(index);
    QJsonObject tooManyValues = snapshot(InstagramPost);
    tooManyValues.insert("extra", values);
    QTest::newRow("scripts as an object") << scriptsObject << "snapshot_shape";
    QTest::newRow("too many values") << tooManyValues << "snapshot_limit";
}

void TestSocialExtraction::snapshotShapeRefused()
{
    QFETCH(QJsonObject, object);
    QFETCH(QString, code);

    const QJsonObject document = SocialPostMetadata::extract(rules(), object);
    QCOMPARE(document.value("status").toString(), QString("invalid_snapshot"));
    QCOMPARE(document.value("ruleVersion").toString(), QString("2.1.0.7"));
    QCOMPARE(document.value("diagnostics").toArray(), (QJsonArray{QJsonObject{{"code", code}}}));
    QCOMPARE(document.value("documentUrl").toString(), QString());
}

void TestSocialExtraction::observedTime_data()
{
    QTest::addColumn<QJsonValue>("observed");
    QTest::addColumn<QString>("normalized");

    QTest::newRow("absent") << QJsonValue() << QString();
    QTest::newRow("no offset") << QJsonValue("2024-05-01T10:00:00") << QString();
    QTest::newRow("a number") << QJsonValue(1714557600) << QString();
    QTest::newRow("UTC") << QJsonValue("2024-05-01T10:00:00Z")
                         << QString("2024-05-01T10:00:00.000Z");
    QTest::newRow("offset") << QJsonValue("2024-05-01T12:00:00.5+02:00")
                            << QString("2024-05-01T10:00:00.500Z");
}

void TestSocialExtraction::observedTime()
{
    QFETCH(QJsonValue, observed);
    QFETCH(QString, normalized);

    QJsonObject object = snapshot(InstagramPost);
    object.remove("observedAtUtc");
    if (!observed.isUndefined())
        object.insert("observedAtUtc", observed);
    const QJsonObject document = SocialPostMetadata::extract(rules(), object);
    QCOMPARE(document.value("observedAtUtc").toString(), normalized);
    QCOMPARE(codes(document),
             normalized.isEmpty() ? QStringList{"observed_time_not_exact"} : QStringList());
    // An inexact observation time is reported, not a reason for a partial result.
    QCOMPARE(document.value("status").toString(), QString("not_found"));
}

void TestSocialExtraction::canonicalTargets_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("canonicalUrl");
    QTest::addColumn<QString>("ogUrl");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("diagnostics");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("candidates");

    const QString share = "https://www.facebook.com/share/p/xyz/";
    const QString post1 = "https://www.facebook.com/SomePage/posts/1";
    const QString igProfile = "https://www.instagram.com/some_user/";
    const QStringList none;
    QTest::newRow("same post") << InstagramPost << InstagramPost << QString() << "not_found"
                               << none << "url" << QStringList{"canonicalUrl"};
    QTest::newRow("other shortcode")
        << InstagramPost << QString() << "https://www.instagram.com/p/Other1/" << "not_found"
        << QStringList{"canonical_target_conflict"} << "url" << QStringList{"ogUrl"};
    QTest::newRow("video of another platform")
        << InstagramPost << QString() << "https://www.tiktok.com/@a/video/1" << "not_found"
        << QStringList{"canonical_platform_mismatch"} << "url" << none;
    QTest::newRow("profile of another platform")
        << InstagramPost << QString() << "https://www.tiktok.com/@a" << "not_found" << none
        << "url" << none;
    QTest::newRow("share resolved") << share << post1 << post1 << "not_found" << none
                                    << "canonicalUrl"
                                    << QStringList{"canonicalUrl", "ogUrl"};
    QTest::newRow("share resolved by Open Graph")
        << share << QString() << post1 << "not_found" << none << "ogUrl"
        << QStringList{"ogUrl"};
    QTest::newRow("share naming two posts")
        << share << post1 << "https://www.facebook.com/SomePage/posts/2" << "conflict"
        << QStringList{"canonical_target_conflict"} << QString() << none;
    QTest::newRow("share without canonical URLs")
        << share << QString() << QString() << "unsupported"
        << QStringList{"unsupported_document_url"} << QString() << none;
    QTest::newRow("other site") << "https://example.com/p/1" << post1 << QString()
                                << "unsupported"
                                << QStringList{"canonical_platform_mismatch",
                                               "unsupported_document_url"}
                                << QString() << none;
    QTest::newRow("profile naming itself")
        << igProfile << "https://www.instagram.com/Some_User" << QString() << "not_found"
        << none << "url" << none;
    QTest::newRow("profile naming a post")
        << igProfile << InstagramPost << QString() << "not_found"
        << QStringList{"canonical_target_conflict"} << "url" << none;
    QTest::newRow("profile naming another platform")
        << igProfile << "https://www.tiktok.com/@some_user" << QString() << "not_found"
        << QStringList{"canonical_platform_mismatch"} << "url" << none;
}

void TestSocialExtraction::canonicalTargets()
{
    QFETCH(QString, url);
    QFETCH(QString, canonicalUrl);
    QFETCH(QString, ogUrl);
    QFETCH(QString, status);
    QFETCH(QStringList, diagnostics);
    QFETCH(QString, source);
    QFETCH(QStringList, candidates);

    QJsonObject object = snapshot(url);
    object.insert("canonicalUrl", canonicalUrl);
    object.insert("ogUrl", ogUrl);
    const QJsonObject document = SocialPostMetadata::extract(rules(), object);
    QCOMPARE(document.value("status").toString(), status);
    QCOMPARE(codes(document), diagnostics);
    QCOMPARE(document.value("target").toObject().value("source").toString(), source);
    QStringList listed;
    for (const QJsonValue &candidate : document.value("canonicalCandidates").toArray())
        listed.append(candidate.toObject().value("source").toString());
    QCOMPARE(listed, candidates);
    const QJsonObject page = SocialPostMetadata::classifyUrl(url);
    if (status == "conflict") {
        QCOMPARE(document.value("targetCandidates").toArray().size(), 2);
        QCOMPARE(document.value("platform").toString(), QString("facebook"));
    }
    if (status == "unsupported" || status == "conflict") {
        QCOMPARE(document.contains("platform"), page.contains("platform"));
        QCOMPARE(document.value("documentUrl"), page.value("url").isUndefined()
                                                      ? QJsonValue(QString())
                                                      : page.value("url"));
        QVERIFY(!document.contains("matchedSources"));
        QVERIFY(!document.contains("sourceStatus"));
    } else {
        QVERIFY(!document.contains("targetCandidates"));
        QCOMPARE(document.value("sourceStatus").toString(), QString("complete"));
    }
}

void TestSocialExtraction::urlCandidates()
{
    const QString url = "https://www.tiktok.com/@Some.User/video/7123";
    const QJsonObject item{{"id", "7123"},
                           {"author", QJsonObject{{"uniqueId", "Some.User"}}},
                           {"video", QJsonObject()}};
    const QJsonObject document = SocialPostMetadata::extract(
        rules(), snapshot(url, QJsonArray{script(QJsonObject{{"itemList", QJsonArray{item}}})}));
    QCOMPARE(document.value("status").toString(), QString("matched"));
    const QJsonObject username = field(document, "username");
    QCOMPARE(username.value("value").toString(), QString("Some.User"));
    // The URL's name comes first, then the page's equal value joins it.
    QCOMPARE(provenanceKinds(username), (QStringList{"url", "script_json"}));
    QCOMPARE(username.value("candidates").toArray().size(), 1);
    QVERIFY(!document.value("target").toObject().contains("username"));
}

void TestSocialExtraction::postIdFromUrlOnlyAsFallback()
{
    const QJsonObject empty = SocialPostMetadata::extract(rules(), snapshot(InstagramPost));
    QCOMPARE(empty.value("status").toString(), QString("not_found"));
    QCOMPARE(provenanceKinds(field(empty, "postShortcode")), QStringList{"url"});
    QCOMPARE(empty.value("matchedSources").toArray(), QJsonArray());
    QCOMPARE(empty.value("identityEvidence").toArray(), QJsonArray());

    const QJsonObject fromUrl = SocialPostMetadata::extract(rules(), snapshot(FacebookPost));
    QCOMPARE(field(fromUrl, "postId").value("value").toString(), QString("5"));
    QCOMPARE(provenanceKinds(field(fromUrl, "postId")), QStringList{"url"});

    const QJsonObject fromPage = SocialPostMetadata::extract(
        rules(), snapshot(FacebookPost, QJsonArray{script(facebookStory())}));
    QCOMPARE(fromPage.value("status").toString(), QString("matched"));
    QCOMPARE(provenanceKinds(field(fromPage, "postId")), QStringList{"script_json"});
}

void TestSocialExtraction::conflictAcrossSegments()
{
    QJsonObject media = instagramMedia(11);
    media.insert("id", "3141592653_42");
    const QJsonObject document = SocialPostMetadata::extract(
        rules(),
        snapshot(InstagramPost, QJsonArray{script(instagramMedia(10)), script(media)}));
    QCOMPARE(document.value("status").toString(), QString("conflict"));
    QCOMPARE(document.value("sourceStatus").toString(), QString("complete"));
    const QJsonObject likes = field(document, "likeCount");
    QCOMPARE(likes.value("status").toString(), QString("conflict"));
    QCOMPARE(likes.value("value").toString(), QString());
    QCOMPARE(candidateValues(likes), (QStringList{"10", "11"}));
    QCOMPARE(field(document, "postShortcode").value("status").toString(), QString("found"));
    const QJsonArray evidence = document.value("identityEvidence").toArray();
    QCOMPARE(evidence.size(), 1);
    QCOMPARE(evidence.at(0).toObject().value("interpretation").toString(),
             QString("composite_not_numeric_media_id"));
}

void TestSocialExtraction::partialFromSkippedSource()
{
    const QJsonObject broken{{"id", ""}, {"type", "application/json"}, {"text", 5}};
    const QJsonObject document = SocialPostMetadata::extract(
        rules(), snapshot(InstagramPost, QJsonArray{broken, script(instagramMedia(10))}));
    QCOMPARE(document.value("status").toString(), QString("partial"));
    QCOMPARE(document.value("sourceStatus").toString(), QString("partial"));
    QCOMPARE(document.value("diagnostics").toArray(),
             (QJsonArray{QJsonObject{{"code", "script_shape"}, {"scriptIndex", 0}}}));
    QCOMPARE(field(document, "likeCount").value("value").toString(), QString("10"));
}

void TestSocialExtraction::segmentOverTheLimitIsDropped()
{
    QJsonArray full;
    for (int index = 0; index < 255; ++index)
        full.append(instagramMedia(1));
    QJsonObject named = instagramMedia(2);
    named.insert("user", QJsonObject{{"username", "some_user"}});
    const QJsonArray scripts{script(full), script(QJsonArray{named, instagramMedia(3)}),
                             script(QJsonObject{{"unrelated", true}}),
                             script(QJsonArray{instagramMedia(4)}),
                             script(QJsonArray{instagramMedia(5)})};
    const QJsonObject document =
        SocialPostMetadata::extract(rules(), snapshot(InstagramPost, scripts));

    // Script 1 reached the 257th match: its first match, user name and like
    // count are gone with it. Script 2 matches nothing and is kept, script 3
    // takes the 256th match, script 4 would take the 257th.
    QCOMPARE(document.value("diagnostics").toArray(),
             (QJsonArray{QJsonObject{{"code", "candidate_limit"}, {"scriptIndex", 1}},
                         QJsonObject{{"code", "candidate_limit"}, {"scriptIndex", 4}}}));
    QCOMPARE(document.value("sourceStatus").toString(), QString("partial"));
    QCOMPARE(document.value("matchedSources").toArray().size(), 256);
    QCOMPARE(candidateValues(field(document, "likeCount")), (QStringList{"1", "4"}));
    QCOMPARE(document.value("status").toString(), QString("conflict"));
    QCOMPARE(field(document, "username").value("status").toString(), QString("not_found"));
}

void TestSocialExtraction::domIsReportedOnly()
{
    QJsonObject object = snapshot(InstagramPost, QJsonArray{script(instagramMedia(10))});
    object.insert("dom", QJsonArray{QJsonObject{{"likes", 99}}});
    const QJsonObject document = SocialPostMetadata::extract(rules(), object);
    QCOMPARE(codes(document), QStringList{"dom_fallback_not_enabled"});
    QCOMPARE(document.value("status").toString(), QString("matched"));
    QCOMPARE(document.value("sourceStatus").toString(), QString("complete"));
}

void TestSocialExtraction::limitFlags_data()
{
    QTest::addColumn<QJsonArray>("scripts");
    QTest::addColumn<QStringList>("diagnostics");

    const QJsonObject distinct = storyWithReactions(reactionEdges(65, true));
    const QJsonObject repeated = storyWithReactions(reactionEdges(129, false));
    const QJsonObject longKey{{QString(257, 'k'), facebookStory()}, {"n", facebookStory()}};
    QTest::newRow("collection full") << QJsonArray{script(distinct)}
                                     << QStringList{"collection_limit"};
    QTest::newRow("wildcard cut") << QJsonArray{script(repeated)}
                                  << QStringList{"field_path_limit"};
    QTest::newRow("key skipped") << QJsonArray{script(longKey)}
                                 << QStringList{"source_path_limit"};
    QTest::newRow("all three, in order")
        << QJsonArray{script(distinct), script(longKey), script(repeated)}
        << QStringList{"source_path_limit", "field_path_limit", "collection_limit"};
}

void TestSocialExtraction::limitFlags()
{
    QFETCH(QJsonArray, scripts);
    QFETCH(QStringList, diagnostics);

    const QJsonObject document =
        SocialPostMetadata::extract(rules(), snapshot(FacebookPost, scripts));
    QCOMPARE(codes(document), diagnostics);
    QCOMPARE(document.value("status").toString(), QString("partial"));
    QCOMPARE(document.value("sourceStatus").toString(), QString("partial"));
    QVERIFY(!document.value("matchedSources").toArray().isEmpty());
    const QJsonArray reactions =
        document.value("collections").toObject().value("reactions").toArray();
    QVERIFY(reactions.size() <= 64);
    if (diagnostics.contains("collection_limit"))
        QCOMPARE(document.value("collectionOmittedObservations").toObject(),
                 (QJsonObject{{"reactions", 1}}));
}

void TestSocialExtraction::concurrentExtractions()
{
    const QByteArray post = fixtureBytes("captured-facebook-post.json");
    const QByteArray profile = fixtureBytes("captured-facebook-profile.json");
    const QJsonObject expectedPost = SocialPostMetadata::extractSnapshot(rules(), post);
    const QJsonObject expectedProfile = SocialPostMetadata::extractSnapshot(rules(), profile);
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int worker = 0; worker < 4; ++worker) {
        threads.emplace_back([&, worker] {
            for (int round = 0; round < 20; ++round) {
                const bool isPost = (worker + round) % 2 == 0;
                const QJsonObject document =
                    SocialPostMetadata::extractSnapshot(rules(), isPost ? post : profile);
                if (document != (isPost ? expectedPost : expectedProfile))
                    ++mismatches[worker];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(mismatches, std::vector<int>(4, 0));
}

void TestSocialExtraction::randomDamageKeepsTheDocumentSound()
{
    static const QSet<QString> statuses{"invalid_rules", "invalid_snapshot", "unsupported",
                                        "conflict",      "partial",          "matched",
                                        "not_found"};
    static const QSet<QString> fieldStatuses{"not_found", "found", "conflict", "unresolved"};
    const QList<QJsonObject> captured{fixture("captured-facebook-post.json"),
                                      fixture("captured-facebook-profile.json")};
    QRandomGenerator random(20240501);
    for (int round = 0; round < 400; ++round) {
        QJsonValue snapshot = captured.at(round % 2);
        for (int change = random.bounded(1, 8); change > 0; --change)
            snapshot = damaged(snapshot, &random);
        const QByteArray bytes = QJsonDocument(snapshot.toObject()).toJson();
        const QJsonObject document = SocialPostMetadata::extractSnapshot(
            rules(), snapshot.isObject() ? bytes : QByteArray("[]"));

        const QString context = QString("round %1: %2").arg(round).arg(
            QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact).left(300)));
        QVERIFY2(statuses.contains(document.value("status").toString()), qPrintable(context));
        const QJsonObject fields = document.value("fields").toObject();
        QVERIFY2(fields.size() == 27 || fields.size() == 36, qPrintable(context));
        int candidates = 0;
        for (const QJsonValue &entry : fields) {
            QVERIFY2(fieldStatuses.contains(entry.toObject().value("status").toString()),
                     qPrintable(context));
            candidates += int(entry.toObject().value("candidates").toArray().size());
        }
        QVERIFY2(candidates <= 2048 + 3, qPrintable(context));
        QVERIFY2(document.value("matchedSources").toArray().size() <= 256, qPrintable(context));
        for (const QJsonValue &items : document.value("collections").toObject())
            QVERIFY2(items.toArray().size() <= 64, qPrintable(context));
        for (const QJsonValue &entry : document.value("diagnostics").toArray()) {
            const QString code = entry.toObject().value("code").toString();
            QVERIFY2(QRegularExpression("^[a-z]+(_[a-z]+)*$").match(code).hasMatch(),
                     qPrintable(context));
        }
        if (document.contains("sourceStatus"))
            QVERIFY2(document.value("sourceStatus") == QLatin1String("partial")
                         || document.value("status") != QLatin1String("partial"),
                     qPrintable(context));
    }
}

QTEST_GUILESS_MAIN(TestSocialExtraction)
#include "tst_socialextraction.moc"

/*
 * Feeds small inline JSON objects to the probe's extraction functions and checks the candidates,
 * provenance, counters and flags that come out. The extraction tests build a State with stateFor,
 * pass it with a matched object and rules to evaluateFieldRules or evaluateCollections, then read
 * the returned map and the State. A State accumulates over successive calls, which the limit tests
 * use to fill it step by step, so tests never share one. The checks for profile matching and
 * ownership need no State: they compare a plain yes or no for an object and a target or path.
 */
#include "socialpostmetadataprobe.h"

#include <QJsonDocument>
#include <QTest>

using Probe = SocialPostMetadataProbe;
using State = Probe::ExtractionState;

namespace {

// Malformed text raises no error here: fromJson then gives a null document, its array is empty and
// at(0) returns Undefined. A typo in a literal therefore shows up as an empty object or array in
// the test, so check the literal first when a row unexpectedly yields nothing.
QJsonValue json(const char *text)
{
    // Wrapped so that scalars and arrays parse too.
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

// The text must be a JSON object; toObject turns anything else into an empty object, without a
// warning.
QJsonObject object(const char *text)
{
    return json(text).toObject();
}

// The index 2 and the offset 40 differ from each other and from the script index 3 used in
// adapterCandidates, so provenanceOfCandidates would notice if two of these numbers were swapped.
const QJsonObject Descriptor{{"id", "state"},
                             {"type", "application/json"},
                             {"text", ""},
                             {"segmentIndex", 2},
                             {"segmentByteOffset", 40}};

// The status "direct" makes this a post document. Several rows run the same object against this
// target and profileTarget, and their results differ through the target alone.
QJsonObject postTarget(const QString &platform)
{
    return QJsonObject{{"status", "direct"}, {"platform", platform}, {"id", "123"}};
}

// The id "42" is also the id of the matched objects in the ownership rows, so a rejection there
// comes from the nested profile_user and not from a foreign outer object.
QJsonObject profileTarget(const QString &platform)
{
    return QJsonObject{{"status", "profile"}, {"platform", platform}, {"id", "42"}};
}

// Gives a fresh State with zeroed progress for one document. A test that wants to start near a
// limit sets the counter afterwards.
State stateFor(const QJsonObject &target)
{
    State state;
    state.documentTarget = target;
    // The targets in these tests have no "url", so value("url") is Undefined, and inserting
    // Undefined into a QJsonObject leaves the key out. The snapshot then holds just snapshotFile,
    // the name that provenance is expected to repeat.
    state.snapshot = QJsonObject{{"url", target.value("url")}, {"snapshotFile", "s/1.json"}};
    return state;
}

// Lists the values in stored order, so comparisons check order as well as content. A field that is
// absent gives an empty list, and a value that is not a JSON string would appear as an empty
// string, which makes a wrongly typed value fail the comparison.
QStringList candidateValues(const QJsonObject &candidates, const QString &field)
{
    QStringList values;
    for (const QJsonValue &candidate : candidates.value(field).toArray())
        values.append(candidate.toObject().value("value").toString());
    return values;
}

// Runs one object's adapter field rules and returns the candidate map.
QJsonObject adapterCandidates(State &state, const QJsonObject &matched, const QJsonArray &rules)
{
    // The map is new for each call while the State is the caller's, so repeated calls add up
    // counters and evidence but not candidates. The base path ["data", 0] is the prefix expected
    // in each jsonPath, and the final true lets the rules record identity evidence;
    // identityEvidence shows the effect of false.
    QJsonObject candidates;
    Probe::evaluateFieldRules(matched, QJsonArray{"data", 0}, rules, 3, Descriptor, "a.one",
                              &candidates, &state, true);
    return candidates;
}

// Takes the collections as JSON text, so each test can spell out its own. The adapter name equals
// the one in adapterCandidates.
QJsonObject collectionAdapter(const char *collections)
{
    return QJsonObject{{"name", "a.one"}, {"collections", json(collections)}};
}

// Identities depend on the index alone: (0, 64) gives "1000" to "1063" and (64, 1) gives "1064".
// Calls with overlapping ranges therefore produce repeated sightings of the same items, and a
// different reactionCount makes such a sighting carry a new value.
QJsonArray reactionSightings(int first, int count, const QString &reactionCount)
{
    QJsonArray edges;
    for (int index = first; index < first + count; ++index)
        edges.append(QJsonObject{{"id", QString::number(1000 + index)},
                                 {"reaction_count", reactionCount}});
    return edges;
}

// The identity path and the field paths start at the element that "*" selects, not at the matched
// object. For the fourth edge, the count is thus found at edges, 3, reaction_count.
const char *ReactionCollection = R"([{"name": "reactions", "path": ["edges", "*"],
    "identityPath": ["id"],
    "fields": [{"name": "count", "path": ["reaction_count"], "format": "unsignedInteger"}]}])";

} // namespace

// QTest runs the private slots as tests, except that a slot ending in _data only fills the table
// for the slot with the same stem. The two names must stay in step, or the test runs without its
// rows.
class TestSocialFieldExtraction : public QObject
{
    Q_OBJECT

private slots:
    void fieldRuleValues_data();
    void fieldRuleValues();
    void provenanceOfCandidates();
    void identityEvidence();
    void candidateLimit();
    void identityEvidenceLimit();
    void collectionItems();
    void collectionLimit();
    void collectionsLeftOut_data();
    void collectionsLeftOut();
    void collectionAbortStopsAtOnce();
    void profileUserMatchesTarget_data();
    void profileUserMatchesTarget();
    void profileDetailsOwnedBy_data();
    void profileDetailsOwnedBy();
};

// Each row is one rule applied to one object in one kind of document, with the values expected in
// order. An empty list means that the rule must leave no candidate at all.
void TestSocialFieldExtraction::fieldRuleValues_data()
{
    // The column names and types have to match the QFETCH calls in fieldRuleValues exactly, since
    // QFETCH looks them up by name at run time.
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QJsonObject>("matched");
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QStringList>("values");

    const QJsonObject post = postTarget("facebook");
    const QJsonObject profile = profileTarget("facebook");
    // With fallbackUnless, the rule counts only while post_id holds no usable numeric identifier.
    // The rows below vary post_id and keep the text, so the outcome turns on the identifier alone.
    const QJsonObject fallback = object(R"({"name": "postText", "path": ["text"],
        "format": "text", "fallbackUnless": ["post_id"]})");
    const QJsonObject fallbackTime = object(R"({"name": "publishedAt", "path": ["time"],
        "format": "iso8601", "fallbackUnless": ["post_id"]})");
    const QJsonObject username = object(R"({"name": "username", "path": ["user"],
        "format": "text"})");
    // The path runs through header_top_row and profile_user, which in a profile document brings in
    // the owner test that profileDetailsOwnedBy checks separately.
    const QJsonObject ownedCount = object(R"({"name": "profileFollowerCount",
        "path": ["header_top_row", "profile_user", "count"], "format": "unsignedInteger"})");

    // A JSON null counts as no value: it must not become an empty-text candidate, nor raise the
    // candidate count.
    QTest::newRow("null value") << post << object(R"({"n": null})")
                                << object(R"({"name": "postText", "path": ["n"],
                                              "format": "text"})")
                                << QStringList();
    // The middle element has no "id" and is passed over without ending the walk. The result is
    // "b", "a", in document order and not sorted.
    QTest::newRow("wildcard, element order")
        << post << object(R"({"items": [{"id": "b"}, {"x": 1}, {"id": "a"}]})")
        << object(R"({"name": "authorId", "path": ["items", "*", "id"], "format": "id"})")
        << QStringList{"b", "a"};
    // The value and format are well formed, yet a videoId rule of an adapter must leave no
    // candidate here. The "media" row of collectionsLeftOut_data expects the same for a
    // collection.
    QTest::newRow("media field of the adapter")
        << post << object(R"({"v": "55"})")
        << object(R"({"name": "videoId", "path": ["v"], "format": "stringId"})")
        << QStringList();
    QTest::newRow("fallback: numeric id present")
        << post << object(R"({"post_id": "123", "text": "t"})") << fallback << QStringList();
    QTest::newRow("fallback: id missing")
        << post << object(R"({"text": "t"})") << fallback << QStringList{"t"};
    // Zero is numeric but does not count as an identifier, so the fallback applies as if post_id
    // were missing.
    QTest::newRow("fallback: id zero")
        << post << object(R"({"post_id": 0, "text": "t"})") << fallback << QStringList{"t"};
    QTest::newRow("fallback: id not numeric")
        << post << object(R"({"post_id": "12a", "text": "t"})") << fallback
        << QStringList{"t"};
    // The identifier suppresses the fallback as a JSON number just as it does as text.
    QTest::newRow("fallback: numeric id as a number")
        << post << object(R"({"post_id": 123, "text": "t"})") << fallback << QStringList();
    // A time rule's fallback is decided by the identifier alone, like any other.
    QTest::newRow("fallback of a time rule: id not numeric")
        << post << object(R"({"post_id": "abc", "time": "2024-05-01T10:00:00Z"})")
        << fallbackTime << QStringList{"2024-05-01T10:00:00.000Z"};
    QTest::newRow("fallback of a time rule: numeric id present")
        << post << object(R"({"post_id": "9", "time": "2024-05-01T10:00:00Z"})")
        << fallbackTime << QStringList();
    // The same rule and object run against both kinds of document: "Some.User" stays as written in
    // a post and becomes "some.user" in a profile.
    QTest::newRow("username in a post document keeps its case")
        << post << object(R"({"user": "Some.User"})") << username << QStringList{"Some.User"};
    QTest::newRow("username in a profile document is lower-cased")
        << profile << object(R"({"user": "Some.User"})") << username
        << QStringList{"some.user"};
    // Both ids are the text "42", so the count belongs to the profile and the number 7 comes out
    // as the text "7". The next rows each change one thing about the owner and lose the value.
    QTest::newRow("profile details of the object itself")
        << profile
        << object(R"({"id": "42", "header_top_row": {"profile_user": {"id": "42", "count": 7}}})")
        << ownedCount << QStringList{"7"};
    QTest::newRow("profile details of another user")
        << profile
        << object(R"({"id": "42", "header_top_row": {"profile_user": {"id": "43", "count": 7}}})")
        << ownedCount << QStringList();
    QTest::newRow("profile details without an owner")
        << profile << object(R"({"id": "42", "header_top_row": {"profile_user": {"count": 7}}})")
        << ownedCount << QStringList();
    // The ids are equal, but both are JSON numbers. Ownership needs textual ids, so equality is
    // not enough, unlike post_id in the fallback rows, where a number is accepted.
    QTest::newRow("profile details with a numeric owner")
        << profile << object(R"({"id": 42, "header_top_row": {"profile_user": {"id": 42,
                                 "count": 7}}})")
        << ownedCount << QStringList();
    // No id appears anywhere in this object and the count is still taken, because the post target
    // switches the owner test off although the path is the same.
    QTest::newRow("owner test only in profile documents")
        << post << object(R"({"header_top_row": {"profile_user": {"count": 7}}})")
        << object(R"({"name": "likeCount", "path": ["header_top_row", "profile_user", "count"],
                      "format": "unsignedInteger"})")
        << QStringList{"7"};
}

// Runs one rule on a fresh State, so that counters and evidence can be checked from zero after
// each row.
void TestSocialFieldExtraction::fieldRuleValues()
{
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, matched);
    QFETCH(QJsonObject, rule);
    QFETCH(QStringList, values);

    State state = stateFor(target);
    const QJsonObject candidates = adapterCandidates(state, matched, QJsonArray{rule});
    const QString name = rule.value("name").toString();
    QCOMPARE(candidateValues(candidates, name), values);
    // The counter rises for each value found, while equal values merge into one candidate. The two
    // numbers agree only because no row yields the same value twice; a row with repeats would need
    // its own expected count, as in provenanceOfCandidates.
    QCOMPARE(state.fieldCandidateCount, int(values.size()));
    QVERIFY(!state.abortFlag);
    // None of the rows reads an Instagram media id, so evidence turning up here would mean that
    // ordinary fields had started to record it.
    QVERIFY(state.identityEvidence.isEmpty());
}

// Three values are read: 5 at a.n, 5 at b[0].n and the text "6" at b[1].n. The two fives become
// the first candidate with two sources, and "6" becomes the second candidate.
void TestSocialFieldExtraction::provenanceOfCandidates()
{
    State state = stateFor(postTarget("facebook"));
    const QJsonObject matched = object(R"({"a": {"n": 5}, "b": [{"n": 5}, {"n": "6"}]})");
    const QJsonArray rules = json(R"([{"name": "likeCount", "path": ["a", "n"],
        "format": "unsignedInteger"},
        {"name": "likeCount", "path": ["b", "*", "n"], "format": "unsignedInteger"}])")
                                 .toArray();
    // The two rules share one name on purpose: merging goes by field and value, not by rule, so
    // the second rule adds to the candidate made by the first.
    const QJsonArray found = adapterCandidates(state, matched, rules).value("likeCount").toArray();

    // Equal values from two places are one candidate with two sources.
    QCOMPARE(found.size(), 2);
    const QJsonArray provenance = found.at(0).toObject().value("provenance").toArray();
    QCOMPARE(provenance.size(), 2);
    const QJsonObject first = provenance.at(0).toObject();
    QCOMPARE(first.value("kind").toString(), QString("script_json"));
    QCOMPARE(first.value("adapter").toString(), QString("a.one"));
    QCOMPARE(first.value("scriptIndex").toInt(), 3);
    QCOMPARE(first.value("segmentIndex").toInt(), 2);
    QCOMPARE(first.value("segmentByteOffset").toInt(), 40);
    QCOMPARE(first.value("snapshotFile").toString(), QString("s/1.json"));
    // A jsonPath is the base path followed by the rule's path, with each "*" replaced by the index
    // really visited, so the path leads to one exact value.
    QCOMPARE(first.value("jsonPath").toArray(), json(R"(["data", 0, "a", "n"])").toArray());
    QCOMPARE(provenance.at(1).toObject().value("jsonPath").toArray(),
             json(R"(["data", 0, "b", 0, "n"])").toArray());
    QCOMPARE(found.at(1).toObject().value("value").toString(), QString("6"));
    // Every value counts against the limit, merged or not.
    QCOMPARE(state.fieldCandidateCount, 3);
}

// Evidence keeps what was seen about an identifier even where it cannot serve as a candidate. The
// check covers both ways this happens: a composite id, and a numeric id held back by a fallback.
void TestSocialFieldExtraction::identityEvidence()
{
    State state = stateFor(QJsonObject{{"status", "direct"}, {"platform", "instagram"},
                                       {"shortcode", "Cx1"}});
    const QJsonObject matched = object(R"({"id": "3141592653_42", "pk": "3141592653"})");
    // The first two rules are identical so that the same sighting is reported twice; it must give
    // one evidence entry with one source. The third names its own field in fallbackUnless, and
    // since pk is numeric it suppresses itself.
    const QJsonArray rules = json(R"([
        {"name": "postId", "path": ["id"], "format": "instagramMediaId"},
        {"name": "postId", "path": ["id"], "format": "instagramMediaId"},
        {"name": "postId", "path": ["pk"], "format": "instagramMediaId",
         "fallbackUnless": ["pk"]}])")
                                 .toArray();
    const QJsonObject candidates = adapterCandidates(state, matched, rules);

    // The composite text is no candidate; the numeric one is suppressed by its
    // own fallback, and both stay evidence, each once.
    QVERIFY(candidateValues(candidates, "postId").isEmpty());
    QCOMPARE(state.identityEvidence.size(), 2);
    const QJsonObject composite = state.identityEvidence.at(0).toObject();
    QCOMPARE(composite.value("kind").toString(), QString("instagram_id"));
    QCOMPARE(composite.value("rawValue").toString(), QString("3141592653_42"));
    QCOMPARE(composite.value("interpretation").toString(),
             QString("composite_not_numeric_media_id"));
    QCOMPARE(composite.value("provenance").toArray().size(), 1);
    const QJsonObject numeric = state.identityEvidence.at(1).toObject();
    QCOMPARE(numeric.value("rawValue").toString(), QString("3141592653"));
    // Only the composite entry carries an interpretation, so a plain numeric id must lack the key
    // altogether rather than hold an empty text.
    QVERIFY(!numeric.contains("interpretation"));

    // Item fields of a collection never give identity evidence.
    State items = stateFor(state.documentTarget);
    QJsonObject itemCandidates;
    // The object and rules are those that just gave two entries, on a State with the same target.
    // The final false is what keeps the evidence empty.
    Probe::evaluateFieldRules(matched, QJsonArray(), rules, 0, Descriptor, "a.one",
                              &itemCandidates, &items, false);
    QVERIFY(items.identityEvidence.isEmpty());
}

// Reaching the limit stops the run but keeps what was accepted before, so a caller has to look at
// abortFlag to know that the candidates are incomplete.
void TestSocialFieldExtraction::candidateLimit()
{
    State state = stateFor(postTarget("facebook"));
    // Leaves room for exactly one more candidate: "a" takes the count to 2048 and is kept, "b" no
    // longer fits, and "c" must not be tried after the abort.
    state.fieldCandidateCount = 2047;
    const QJsonObject matched = object(R"({"a": "1", "b": "2", "c": "3"})");
    const QJsonArray rules = json(R"([
        {"name": "likeCount", "path": ["a"], "format": "unsignedInteger"},
        {"name": "shareCount", "path": ["b"], "format": "unsignedInteger"},
        {"name": "viewCount", "path": ["c"], "format": "unsignedInteger"}])")
                                 .toArray();
    const QJsonObject candidates = adapterCandidates(state, matched, rules);

    QVERIFY(state.abortFlag);
    QCOMPARE(candidateValues(candidates, "likeCount"), QStringList{"1"});
    QVERIFY(!candidates.contains("shareCount"));
    QVERIFY(!candidates.contains("viewCount"));
}

void TestSocialFieldExtraction::identityEvidenceLimit()
{
    // Composite identifiers are no candidates, so the candidate limit does not
    // bound them: the evidence has a bound of its own.
    State state = stateFor(QJsonObject{{"status", "direct"}, {"platform", "instagram"},
                                       {"shortcode", "Cx1"}});
    const QJsonArray rules = json(R"([{"name": "postId", "path": ["ids", "*"],
        "format": "instagramMediaId"}])").toArray();
    // One object per 128 identifiers, the wildcard's budget.
    for (int from = 0; from < 2049 && !state.abortFlag; from += 128) {
        QJsonArray ids;
        for (int index = from; index < qMin(from + 128, 2049); ++index)
            ids.append(QString("%1_1").arg(index));
        adapterCandidates(state, QJsonObject{{"ids", ids}}, rules);
    }
    QVERIFY(state.abortFlag);
    QCOMPARE(state.identityEvidence.size(), 2048);
    // Confirms that the abort came from the evidence bound: the candidate counter has not moved.
    QCOMPARE(state.fieldCandidateCount, 0);
}

// Of the seven edges, "7" and "9" open items. The fourth edge repeats "7" with count 3 and adds a
// source, the fifth adds the value 6 to the same item. The numeric identity 8, the blank one and
// the bare string "7" give no item.
void TestSocialFieldExtraction::collectionItems()
{
    State state = stateFor(postTarget("facebook"));
    const QJsonObject matched = object(R"({"edges": [
        {"id": "7", "reaction_count": 3}, {"id": 8, "reaction_count": 4},
        {"id": "9", "reaction_count": 5}, {"id": "7", "reaction_count": 3},
        {"id": "7", "reaction_count": 6}, {"id": " ", "reaction_count": 1}, "7"]})");
    Probe::evaluateCollections(matched, QJsonArray{"root"}, collectionAdapter(ReactionCollection),
                               1, Descriptor, &state);

    const QJsonArray items = state.collections.value("reactions").toArray();
    QCOMPARE(items.size(), 2);
    const QJsonObject seven = items.at(0).toObject();
    QCOMPARE(seven.value("identity").toString(), QString("7"));
    const QJsonObject fields = seven.value("fields").toObject();
    // The counts 3, 3 and 6 of identity "7" reduce to two candidates in the order first seen.
    QCOMPARE(candidateValues(fields, "count"), (QStringList{"3", "6"}));
    const QJsonArray merged = fields.value("count").toArray().at(0).toObject()
                                  .value("provenance").toArray();
    QCOMPARE(merged.size(), 2);
    // The second source is index 3, the position in the whole array with skipped elements counted,
    // so the path still fits the original JSON.
    QCOMPARE(merged.at(1).toObject().value("jsonPath").toArray(),
             json(R"(["root", "edges", 3, "reaction_count"])").toArray());
    QCOMPARE(items.at(1).toObject().value("identity").toString(), QString("9"));
    // Elements without a usable identity are passed over quietly. The flag and the omissions are
    // for items dropped because the collection is full.
    QVERIFY(!state.collectionLimitFlag);
    QVERIFY(state.collectionOmissions.isEmpty());
    QVERIFY(state.identityEvidence.isEmpty());
}

// A collection holds at most 64 identities. Once it is full, new identities are dropped and
// counted, while known ones still take new values.
void TestSocialFieldExtraction::collectionLimit()
{
    State state = stateFor(postTarget("facebook"));
    const QJsonObject adapter = collectionAdapter(ReactionCollection);
    Probe::evaluateCollections(QJsonObject{{"edges", reactionSightings(0, 64, "1")}}, QJsonArray(),
                               adapter, 0, Descriptor, &state);
    // Exactly 64 items is still complete, so the flag must stay down until an item is really
    // turned away.
    QCOMPARE(state.collections.value("reactions").toArray().size(), 64);
    QVERIFY(!state.collectionLimitFlag);

    // One new identity sighted three times, beside a known one that still merges.
    QJsonArray later = reactionSightings(64, 1, "1");
    later.append(later.at(0));
    later.append(reactionSightings(0, 1, "2").at(0));
    later.append(later.at(0));
    Probe::evaluateCollections(QJsonObject{{"edges", later}}, QJsonArray(), adapter, 0,
                               Descriptor, &state);
    const QJsonArray items = state.collections.value("reactions").toArray();
    QCOMPARE(items.size(), 64);
    QVERIFY(state.collectionLimitFlag);
    // Omissions count sightings and not distinct identities: 1064 is a single item but was turned
    // away three times.
    QCOMPARE(state.collectionOmissions, (QJsonObject{{"reactions", 3}}));
    // Identity 1000 had "1" from the first call and gains "2" in the second, although the
    // collection was full by then.
    QCOMPARE(candidateValues(items.at(0).toObject().value("fields").toObject(), "count"),
             (QStringList{"1", "2"}));
}

// Both collections are well formed and their elements have textual identities, so it is the rules
// about media and ownership that must leave them out.
void TestSocialFieldExtraction::collectionsLeftOut_data()
{
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<QJsonObject>("matched");
    QTest::addColumn<QString>("collections");
    QTest::addColumn<QString>("name");

    // The path passes through profile_user, so the whole collection falls under the owner test. In
    // its row the outer id is "42" and the nested one "43".
    const char *details = R"([{"name": "profileDetails",
        "path": ["header_top_row", "profile_user", "items", "*"], "identityPath": ["type"],
        "fields": [{"name": "text", "path": ["text"], "format": "text"}]}])";
    const char *media = R"([{"name": "media", "path": ["media", "*"], "identityPath": ["id"],
        "fields": [{"name": "mediaId", "path": ["id"], "format": "stringId"}]}])";
    QTest::newRow("media") << postTarget("instagram")
                           << object(R"({"media": [{"id": "1"}, {"id": "2"}]})")
                           << QString(media) << QString("media");
    QTest::newRow("details of another user")
        << profileTarget("facebook")
        << object(R"({"id": "42", "header_top_row": {"profile_user": {"id": "43",
                      "items": [{"type": "work", "text": "x"}]}}})")
        << QString(details) << QString("profileDetails");
}

void TestSocialFieldExtraction::collectionsLeftOut()
{
    QFETCH(QJsonObject, target);
    QFETCH(QJsonObject, matched);
    QFETCH(QString, collections);
    QFETCH(QString, name);

    State state = stateFor(target);
    // The QByteArray from toUtf8 lives until the end of the full expression, so constData stays
    // valid while collectionAdapter parses it. Storing that pointer in a variable beforehand would
    // leave it dangling.
    Probe::evaluateCollections(matched, QJsonArray(),
                               collectionAdapter(collections.toUtf8().constData()), 0,
                               Descriptor, &state);
    QVERIFY(!state.collections.contains(name));
    // A collection that is left out must not use up the candidate limit that it shares with the
    // ordinary fields.
    QCOMPARE(state.fieldCandidateCount, 0);
}

// The counter starts at the limit, so the first field of the first item already aborts. The item
// must not be stored half filled, and the second edge must not add one either.
void TestSocialFieldExtraction::collectionAbortStopsAtOnce()
{
    State state = stateFor(postTarget("facebook"));
    state.fieldCandidateCount = 2048;
    Probe::evaluateCollections(QJsonObject{{"edges", reactionSightings(0, 2, "1")}}, QJsonArray(),
                               collectionAdapter(ReactionCollection), 0, Descriptor, &state);
    QVERIFY(state.abortFlag);
    // Reads the array instead of testing for the key, so both an absent collection and an empty
    // one pass.
    QVERIFY(state.collections.value("reactions").toArray().isEmpty());
}

// Most rows start from a matching object and spoil one property, so a false result points to one
// condition. The object's shape follows the platform: flat for Instagram and Facebook, nested
// under "user" for TikTok.
void TestSocialFieldExtraction::profileUserMatchesTarget_data()
{
    QTest::addColumn<QJsonObject>("matched");
    QTest::addColumn<QJsonObject>("target");
    QTest::addColumn<bool>("matches");

    const QJsonObject instagram{{"status", "profile"}, {"platform", "instagram"},
                                {"username", "some_user"}};
    const QJsonObject facebookById{{"status", "profile"}, {"platform", "facebook"},
                                   {"id", "42"}};
    const QJsonObject facebookByName{{"status", "profile"}, {"platform", "facebook"},
                                     {"username", "some.page"}};
    const QJsonObject tiktok{{"status", "profile"}, {"platform", "tiktok"},
                             {"username", "some.user"}};
    // Has an id, a name and a matching url but no user name. It therefore matches facebookById,
    // while facebookByName finds nothing to compare and must refuse.
    const char *facebookUser = R"({"id": "42", "name": "N",
        "url": "https://www.facebook.com/profile.php?id=42"})";

    // Also shows that user names compare without regard to case, "Some_User" against "some_user".
    QTest::newRow("instagram: id and pk agree")
        << object(R"({"pk": "42", "id": "42", "username": "Some_User", "full_name": "S"})")
        << instagram << true;
    // The user name fits, but two identifiers that contradict each other rule the object out.
    QTest::newRow("instagram: id and pk differ")
        << object(R"({"pk": "43", "id": "42", "username": "Some_User", "full_name": "S"})")
        << instagram << false;
    QTest::newRow("instagram: pk as a number")
        << object(R"({"pk": 42, "username": "Some_User", "full_name": "S"})") << instagram
        << false;
    // A null id counts as absent, so it does not contradict pk, and pk alone is enough.
    QTest::newRow("instagram: null id, pk given")
        << object(R"({"id": null, "pk": "42", "username": "some_user", "full_name": "S"})")
        << instagram << true;
    QTest::newRow("instagram: no identifier")
        << object(R"({"username": "some_user", "full_name": "S"})") << instagram << false;
    QTest::newRow("instagram: leading zero")
        << object(R"({"pk": "042", "username": "some_user", "full_name": "S"})") << instagram
        << false;
    QTest::newRow("instagram: other user name")
        << object(R"({"pk": "42", "username": "other", "full_name": "S"})") << instagram
        << false;
    QTest::newRow("instagram: no full name")
        << object(R"({"pk": "42", "username": "some_user"})") << instagram << false;
    QTest::newRow("instagram: no user name")
        << object(R"({"pk": "42", "full_name": "S"})") << instagram << false;
    // The target gives no user name, so its id decides: "42" against "7" is no match.
    QTest::newRow("instagram: target id differs")
        << object(R"({"pk": "42", "username": "some_user", "full_name": "S"})")
        << QJsonObject{{"status", "profile"}, {"platform", "instagram"}, {"id", "7"}} << false;
    QTest::newRow("facebook: by id, no user name") << object(facebookUser) << facebookById
                                                    << true;
    // The id in the url equals the target's, but the address is that of a post, so the object does
    // not pass for a profile.
    QTest::newRow("facebook: url names a post")
        << object(R"({"id": "42", "name": "N",
                      "url": "https://www.facebook.com/somepage/posts/42"})")
        << facebookById << false;
    QTest::newRow("facebook: url names another id")
        << object(R"({"id": "42", "name": "N",
                      "url": "https://www.facebook.com/profile.php?id=43"})")
        << facebookById << false;
    QTest::newRow("facebook: name missing")
        << object(R"({"id": "42", "url": "https://www.facebook.com/profile.php?id=42"})")
        << facebookById << false;
    QTest::newRow("facebook: by user name")
        << object(R"({"id": "42", "name": "N", "username_for_profile": "Some.Page",
                      "url": "https://www.facebook.com/Some.Page"})")
        << facebookByName << true;
    QTest::newRow("facebook: url names another user")
        << object(R"({"id": "42", "name": "N", "username_for_profile": "Some.Page",
                      "url": "https://www.facebook.com/other.page"})")
        << facebookByName << false;
    // The id, name and url all fit the target. A malformed user name still spoils the match, even
    // though the target does not ask for one.
    QTest::newRow("facebook: invalid user name")
        << object(R"({"id": "42", "name": "N", "username_for_profile": "some..page",
                      "url": "https://www.facebook.com/profile.php?id=42"})")
        << facebookById << false;
    QTest::newRow("facebook: id url, no name to compare")
        << object(facebookUser) << facebookByName << false;
    QTest::newRow("tiktok: name in other case")
        << object(R"({"user": {"id": "7", "uniqueId": "SOME.USER", "nickname": "S"}})")
        << tiktok << true;
    QTest::newRow("tiktok: leading zero")
        << object(R"({"user": {"id": "0123", "uniqueId": "some.user", "nickname": "S"}})")
        << tiktok << false;
    QTest::newRow("tiktok: no nickname")
        << object(R"({"user": {"id": "7", "uniqueId": "some.user"}})") << tiktok << false;
    QTest::newRow("tiktok: numeric id")
        << object(R"({"user": {"id": 7, "uniqueId": "some.user", "nickname": "S"}})") << tiktok
        << false;
    // The ids agree, yet a TikTok target needs a user name to match. Facebook differs here, as
    // facebookById matches on the id alone.
    QTest::newRow("tiktok: target without user name")
        << object(R"({"user": {"id": "7", "uniqueId": "some.user", "nickname": "S"}})")
        << QJsonObject{{"status", "profile"}, {"platform", "tiktok"}, {"id", "7"}} << false;
    // When the target gives both id and user name, both must agree; the fitting name does not
    // outweigh "7" against "8".
    QTest::newRow("tiktok: target id differs")
        << object(R"({"user": {"id": "7", "uniqueId": "some.user", "nickname": "S"}})")
        << QJsonObject{{"status", "profile"}, {"platform", "tiktok"}, {"id", "8"},
                       {"username", "some.user"}}
        << false;
}

void TestSocialFieldExtraction::profileUserMatchesTarget()
{
    QFETCH(QJsonObject, matched);
    QFETCH(QJsonObject, target);
    QFETCH(bool, matches);

    QCOMPARE(Probe::profileUserMatchesTarget(matched, target), matches);
}

// The question is whether a value at the given path belongs to the object itself. Paths outside
// profile_user always do in these rows; paths into it need equal ids on both levels.
void TestSocialFieldExtraction::profileDetailsOwnedBy_data()
{
    QTest::addColumn<QJsonObject>("matched");
    QTest::addColumn<QJsonArray>("path");
    QTest::addColumn<bool>("owned");

    // The last step "x" exists in none of the objects, so the answer rests on the leading steps
    // and the ids, not on whether the path leads to a value.
    const QJsonArray details{"header_top_row", "profile_user", "x"};
    QTest::newRow("own") << object(R"({"id": "1", "header_top_row": {"profile_user":
                                        {"id": "1"}}})")
                         << details << true;
    QTest::newRow("other") << object(R"({"id": "1", "header_top_row": {"profile_user":
                                          {"id": "2"}}})")
                           << details << false;
    // With no outer id there is nothing to compare the nested "1" with, and doubt counts as not
    // owned.
    QTest::newRow("object without id") << object(R"({"header_top_row": {"profile_user":
                                                    {"id": "1"}}})")
                                       << details << false;
    // Ending at profile_user itself already triggers the test, and with no nested object to supply
    // an id the answer is no.
    QTest::newRow("two steps are enough")
        << object(R"({"id": "1"})") << QJsonArray{"header_top_row", "profile_user"} << false;
    QTest::newRow("other path") << object(R"({"id": "1"})")
                                << QJsonArray{"header_top_row", "other"} << true;
    // Stopping at header_top_row does not enter the user, so no owner is asked for.
    QTest::newRow("one step") << object(R"({"id": "1"})") << QJsonArray{"header_top_row"}
                              << true;
}

void TestSocialFieldExtraction::profileDetailsOwnedBy()
{
    QFETCH(QJsonObject, matched);
    QFETCH(QJsonArray, path);
    QFETCH(bool, owned);

    QCOMPARE(Probe::profileDetailsOwnedBy(matched, path), owned);
}

// The guiless main needs no display. The moc file has to be included below the class, because
// Q_OBJECT is used in a source file and the generated code needs the full class definition.
QTEST_GUILESS_MAIN(TestSocialFieldExtraction)
#include "tst_socialfieldextraction.moc"

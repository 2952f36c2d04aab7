/*
 * Checks how social metadata JSON is reduced to a bounded compact form and then turned into label
 * and text rows for a report. Small builders make a source document as JSON, and the tests insert
 * collections, artifacts or diagnostics into it before passing it on. Most tests give the source
 * to Report::socialMetadataRows and compare the rows; others inspect the compact form through
 * compactOne, or pass a form straight to buildSocialMetadataRows. The expected texts fix wording,
 * order and limits, so a change to a label, a limit or the catalogue order must be made here as
 * well.
 */
#include "evidencereport/socialmetadatafields.h"
#include "evidencereport/socialmetadatareport.h"
#include "report/report.h"

#include <QtTest>

using Rows = SocialMetadataReport::Rows;

namespace {

// Taken from the constant the production code uses, so the expected texts follow if the marker's
// wording changes.
const QString Marker = SocialMetadataFields::TruncationMarker;
// U+1F600, one character in two UTF-16 code units.
const QString Pair = QString::fromUtf8("\xF0\x9F\x98\x80");

// The index is the list's size before the append, so entries are numbered from 0. Two equal kinds,
// such as "url" twice, therefore still give two different objects, with scriptIndex 0 and 1.
QJsonArray provenance(const QStringList &kinds)
{
    QJsonArray list;
    for (const QString &kind : kinds)
        list.append(QJsonObject{{"kind", kind}, {"scriptIndex", list.size()}});
    return list;
}

// The default kind is not "url", because a value whose provenance is purely "url" gets the suffix
// " (from URL)". Passing {} keeps the provenance key but with an empty array.
QJsonObject found(const QJsonValue &value, const QStringList &kinds = {"script_json"})
{
    return QJsonObject{{"status", "found"}, {"value", value}, {"provenance", provenance(kinds)}};
}

// The username is present for each type, so that tests can check that the compact form keeps it
// for a profile and drops it for a post.
QJsonObject target(const QString &type, const QString &url)
{
    return QJsonObject{{"type", type},
                       {"url", url},
                       {"id", "123"},
                       {"username", "ann"},
                       {"provenance", provenance({"url"})}};
}

// The type changes only target.type; the URLs stay those of a video even for "profile". There are
// no collections, artifacts or diagnostics, so tests that need them insert them afterwards.
QJsonObject document(const QString &type, const QJsonObject &fields)
{
    return QJsonObject{{"schemaVersion", 1},
                       {"platform", "tiktok"},
                       {"documentUrl", "https://www.tiktok.com/@ann/video/123"},
                       {"target", target(type, "https://www.tiktok.com/@ann/video/123")},
                       {"status", "matched"},
                       {"ruleVersion", "2026.1"},
                       {"observedAtUtc", "2026-11-21T10:15:30.000Z"},
                       {"fields", fields}};
}

// The identity is a QJsonValue and not a QString, so that a test can also pass one of the wrong
// type, such as the number 5.
QJsonObject item(const QJsonValue &identity, const QJsonObject &fields)
{
    return QJsonObject{{"identity", identity}, {"fields", fields}};
}

// The number appears in the identity, the name and the count: reaction(4) gives "r4", "like4" and
// 4. As a row is numbered by position, these values tell which source item ended up in it.
QJsonObject reaction(const int number)
{
    return item(QStringLiteral("r%1").arg(number),
                QJsonObject{{"reactionId", found(QStringLiteral("r%1").arg(number))},
                            {"name", found(QStringLiteral("like%1").arg(number))},
                            {"count", found(number)}});
}

// If the document were dropped, at(0) would give an undefined value and toObject() an empty
// object, so a lost document shows up as a form without keys and not as a crash.
QJsonObject compactOne(const QJsonObject &source)
{
    return SocialMetadataReport::compactSocialMetadata(QJsonArray{source}).at(0).toObject();
}

// The value of the first row with the label; a null text when there is none.
QString valueOf(const Rows &rows, const QString &label)
{
    for (const auto &row : rows) {
        if (row.first == label)
            return row.second;
    }
    // QCOMPARE treats a null and an empty QString as equal, so a test that must prove a row is
    // absent, and not just empty, has to check isNull().
    return QString();
}

// Order and duplicates are kept, so an index into the labels is also valid for the rows they came
// from.
QStringList labelsOf(const Rows &rows)
{
    QStringList labels;
    for (const auto &row : rows)
        labels << row.first;
    return labels;
}

} // namespace

// Qt Test finds the slots by name through the meta-object. A slot named like a test plus "_data"
// fills a table, and that test then runs once for each row of it, so the two names must be changed
// together.
class TestSocialMetadataReport : public QObject
{
    Q_OBJECT

private slots:
    void postRowsInCatalogueOrder();
    void profileRowsShowProfileFieldsAndDetails();
    void fieldReportText_data();
    void fieldReportText();
    void conflictShowsFourCandidatesAndTheRest();
    void publicationRawValue_data();
    void publicationRawValue();
    void publicationRawRowWithoutPublicationRow();
    void longTextsAreCutWithoutSplittingPairs_data();
    void longTextsAreCutWithoutSplittingPairs();
    void artifactPaths_data();
    void artifactPaths();
    void collectionItemsAreBoundedAndNumbered();
    void omittedObservations_data();
    void omittedObservations();
    void diagnosticsAreBounded();
    void onlyTwoDocumentsAreKept();
    void emptyValuesGiveNoRows();
};

// QJsonObject keeps its keys sorted, so the order of the expected rows can't come from the order
// of insertion here; it has to come from the report's own catalogue.
void TestSocialMetadataReport::postRowsInCatalogueOrder()
{
    // "%1" in the post text must come out unchanged, which would fail if the text were put through
    // a later QString::arg call. The profile follower count, video ID and music title are found
    // but give no row for a post, and the comment count gives none because of its status. A found
    // false is still a value and is shown as "false".
    QJsonObject source = document(
        "video",
        QJsonObject{{"likeCount", found(42)},
                    {"postText", found("Hello %1 world")},
                    {"postId", found("123", {"url", "url"})},
                    {"profileUrl", found("https://www.tiktok.com/@ann")},
                    {"profileFollowerCount", found(9)},
                    {"videoId", found("v1")},
                    {"musicTitle", found("song")},
                    {"isAd", found(false)},
                    {"commentCount", QJsonObject{{"status", "not_found"}, {"value", ""}}}});
    // Profile details are added to a post on purpose: neither the rows nor the compact form may
    // contain them.
    source.insert("collections",
                  QJsonObject{{"reactions", QJsonArray{reaction(1), reaction(2)}},
                              {"profileDetails", QJsonArray{item("d", {{"text", found("x")}})}}});
    // The whole list is compared, so an extra, missing or moved row fails the test. Both
    // provenance entries of the post ID are "url", hence its suffix.
    const Rows expected = {
        {"Platform", "tiktok"},
        {"Document URL", "https://www.tiktok.com/@ann/video/123"},
        {"Target URL", "https://www.tiktok.com/@ann/video/123"},
        {"Post ID", "123 (from URL)"},
        {"Profile URL", "https://www.tiktok.com/@ann"},
        {"Post text", "Hello %1 world"},
        {"Advertisement", "false"},
        {"Post likes (count)", "42"},
        {"Reaction 1 - ID", "r1"},
        {"Reaction 1 - Name", "like1"},
        {"Reaction 1 - Count", "1"},
        {"Reaction 2 - ID", "r2"},
        {"Reaction 2 - Name", "like2"},
        {"Reaction 2 - Count", "2"},
        {"Rule version", "2026.1"},
        {"Observed at UTC", "2026-11-21T10:15:30.000Z"}};
    QCOMPARE(Report::socialMetadataRows(source), expected);
    const QJsonObject form = compactOne(source);
    QCOMPARE(form.value("schemaVersion").toInt(), 1);
    QVERIFY(!form.value("target").toObject().contains("username"));
    QCOMPARE(form.value("target").toObject().value("provenance").toArray().size(), 1);
    // The source has no artifacts, yet the form still carries the key as an object.
    QVERIFY(form.value("artifacts").isObject());
    QVERIFY(!form.value("collections").toObject().contains("profileDetails"));
}

// The counterpart of the post test: with a profile target, the post text, likes and reactions
// disappear, while the biography, follower count and profile details appear. The author ID is
// found too but is neither shown nor kept.
void TestSocialMetadataReport::profileRowsShowProfileFieldsAndDetails()
{
    QJsonObject source = document(
        "profile", QJsonObject{{"postText", found("not shown")},
                               {"likeCount", found(3)},
                               {"profileBiography", found("Bio")},
                               {"profileFollowerCount", found(1000)},
                               {"username", found("ann")},
                               {"profileUrl", found("https://www.tiktok.com/@ann")},
                               {"authorId", found("77")}});
    // The second detail has no kind. It must still be numbered 2 and give only a text row, with no
    // empty row for the kind.
    source.insert("collections",
                  QJsonObject{{"reactions", QJsonArray{reaction(1)}},
                              {"profileDetails",
                               QJsonArray{item("d1", {{"kind", found("Work")},
                                                      {"text", found("Acme")}}),
                                          item("d2", {{"text", found("Paris")}})}}});
    const Rows expected = {{"Platform", "tiktok"},
                           {"Document URL", "https://www.tiktok.com/@ann/video/123"},
                           {"Target URL", "https://www.tiktok.com/@ann/video/123"},
                           {"Username", "ann"},
                           {"Profile URL", "https://www.tiktok.com/@ann"},
                           {"Biography", "Bio"},
                           {"Profile followers (count)", "1000"},
                           {"Profile detail 1 - Kind (raw platform name)", "Work"},
                           {"Profile detail 1 - Text", "Acme"},
                           {"Profile detail 2 - Text", "Paris"},
                           {"Rule version", "2026.1"},
                           {"Observed at UTC", "2026-11-21T10:15:30.000Z"}};
    QCOMPARE(Report::socialMetadataRows(source), expected);
    const QJsonObject form = compactOne(source);
    QCOMPARE(form.value("target").toObject().value("username").toString(), QStringLiteral("ann"));
    // keys() returns the names sorted, so this list is alphabetical and doesn't follow the order
    // of the rows.
    QCOMPARE(form.value("fields").toObject().keys(),
             QStringList({"profileBiography", "profileFollowerCount", "profileUrl", "username"}));
}

void TestSocialMetadataReport::fieldReportText_data()
{
    QTest::addColumn<QJsonObject>("field");
    QTest::addColumn<QString>("text");
    const QJsonObject a{{"status", "found"}, {"value", "a"}};
    // The value is blank but not empty, so a candidate's raw value must be used as soon as nothing
    // but spaces is left.
    const QJsonObject blankValueRaw{{"status", "unresolved"}, {"value", " "}, {"rawValue", "r"}};
    QTest::newRow("found") << found("x") << "x";
    QTest::newRow("found number") << found(7) << "7";
    // Blankness is judged without the surrounding spaces, but a text that isn't blank keeps them,
    // as the next row shows with " x ".
    QTest::newRow("found blank") << found("  ") << "";
    QTest::newRow("found untrimmed") << found(" x ") << " x ";
    // The suffix needs at least one provenance entry and no kind other than "url". The two rows
    // after this one break one condition each: a mixed list and an empty list.
    QTest::newRow("found only from URL") << found("x", {"url", "url"}) << "x (from URL)";
    QTest::newRow("found partly from URL") << found("x", {"url", "script_json"}) << "x";
    QTest::newRow("found without provenance") << found("x", {}) << "x";
    QTest::newRow("conflict") << QJsonObject{{"status", "conflict"},
                                             {"candidates", QJsonArray{a, found("b")}}}
                              << "Conflict: a | b";
    QTest::newRow("candidate raw value")
        << QJsonObject{{"status", "unresolved"}, {"candidates", QJsonArray{blankValueRaw, a}}}
        << "Unresolved: r | a";
    QTest::newRow("entry raw value")
        << QJsonObject{{"status", "unresolved"}, {"rawValue", "yesterday"}}
        << "Unresolved: yesterday";
    // Candidates take precedence over the entry's own raw value, so "own" must not appear.
    QTest::newRow("candidates before entry raw value")
        << QJsonObject{{"status", "conflict"}, {"rawValue", "own"}, {"candidates", QJsonArray{a}}}
        << "Conflict: a";
    // The only candidate has no text to show, so the prefix goes as well; a bare "Conflict: "
    // would otherwise become a row.
    QTest::newRow("conflict of nothing")
        << QJsonObject{{"status", "conflict"},
                       {"candidates", QJsonArray{QJsonObject{{"value", " "}}}}}
        << "";
    // The count comes from the field itself and is added after the listed candidates: one is shown
    // and 3 are reported as further.
    QTest::newRow("further candidates")
        << QJsonObject{{"status", "conflict"},
                       {"candidates", QJsonArray{a}},
                       {"omittedCandidateCount", 3}}
        << "Conflict: a | 3 further candidates; see metadata artifact";
    // The status decides before the value is looked at, so "x" is ignored here and also under the
    // wrongly capitalised status below.
    QTest::newRow("not found") << QJsonObject{{"status", "not_found"}, {"value", "x"}} << "";
    QTest::newRow("status is case-sensitive") << QJsonObject{{"status", "Found"}, {"value", "x"}}
                                              << "";
    QTest::newRow("absent") << QJsonObject() << "";
}

void TestSocialMetadataReport::fieldReportText()
{
    QFETCH(QJsonObject, field);
    QFETCH(QString, text);
    QCOMPARE(SocialMetadataReport::fieldReportText(field), text);
}

// The field has no omittedCandidateCount, so the number must come from the cut itself: of six
// candidates c0 to c5, four are shown and 6 - 4 = 2 are reported.
void TestSocialMetadataReport::conflictShowsFourCandidatesAndTheRest()
{
    QJsonArray candidates;
    for (int i = 0; i < 6; ++i)
        candidates.append(found(QStringLiteral("c%1").arg(i)));
    const QJsonObject source =
        document("video", {{"postText", QJsonObject{{"status", "conflict"},
                                                    {"value", ""},
                                                    {"candidates", candidates}}}});
    QCOMPARE(valueOf(Report::socialMetadataRows(source), "Post text"),
             QStringLiteral("Conflict: c0 | c1 | c2 | c3 | 2 further candidates; see "
                            "metadata artifact"));
}

// Each case gives the expected text of two neighbouring rows. The raw row lists, for each
// candidate, the raw value followed by status, unit and precision in brackets, with underscores
// shown as spaces and the number of fractional digits added where it is given.
void TestSocialMetadataReport::publicationRawValue_data()
{
    QTest::addColumn<QJsonObject>("published");
    QTest::addColumn<QString>("publication");
    QTest::addColumn<QString>("raw");
    const QJsonObject seconds{{"status", "found"},
                              {"value", "2023-11-14T22:13:20.000Z"},
                              {"rawValue", "1700000000"},
                              {"unit", "unixSeconds"},
                              {"precision", "second"},
                              {"provenance", provenance({"script_json"})}};
    const QJsonObject fraction{{"status", "found"},
                               {"value", "2023-11-14T22:13:20.120Z"},
                               {"rawValue", "2023-11-14T22:13:20.12Z"},
                               {"unit", "iso8601"},
                               {"precision", "fractional_second"},
                               {"fractionalDigits", 2}};
    const QJsonObject relative{{"status", "unresolved"},
                               {"value", ""},
                               {"rawValue", "3 days ago"},
                               {"unit", "unknown"},
                               {"precision", "unknown"}};
    // The entry and its only candidate hold the same data, yet the raw value must appear once. The
    // copy leaves seconds without a candidates key, so the candidate isn't nested any further.
    QJsonObject single = seconds;
    single.insert("candidates", QJsonArray{seconds});
    QTest::newRow("one candidate")
        << single << "2023-11-14T22:13:20.000Z" << "1700000000 (found, unixSeconds, second)";
    QTest::newRow("conflict of two")
        << QJsonObject{{"status", "conflict"},
                       {"value", ""},
                       {"candidates", QJsonArray{seconds, fraction}}}
        << "Conflict: 2023-11-14T22:13:20.000Z | 2023-11-14T22:13:20.120Z"
        << "1700000000 (found, unixSeconds, second) | 2023-11-14T22:13:20.12Z (found, "
           "iso8601, fractional second, 2 fractional digits)";
    QTest::newRow("unresolved")
        << QJsonObject{{"status", "unresolved"},
                       {"value", ""},
                       {"candidates", QJsonArray{relative}}}
        << "Unresolved: 3 days ago" << "3 days ago (unresolved, unknown, unknown)";
    // Without candidates, the entry's raw value stands alone, with no brackets after it.
    QTest::newRow("entry raw value alone")
        << QJsonObject{{"status", "unresolved"}, {"value", ""}, {"rawValue", "last week"}}
        << "Unresolved: last week" << "last week";
}

void TestSocialMetadataReport::publicationRawValue()
{
    QFETCH(QJsonObject, published);
    QFETCH(QString, publication);
    QFETCH(QString, raw);
    const Rows rows = Report::socialMetadataRows(
        document("video", {{"publishedAt", published}, {"postText", found("t")}}));
    const QStringList labels = labelsOf(rows);
    // The position is checked before it is used because at() must not be called with -1. The post
    // text is in the document only to show which row directly follows the raw value.
    const int at = labels.indexOf("Publication UTC");
    QVERIFY(at >= 0);
    QCOMPARE(rows.at(at).second, publication);
    QCOMPARE(rows.at(at + 1), qMakePair(QStringLiteral("Publication raw value"), raw));
    QCOMPARE(labels.at(at + 2), QStringLiteral("Post text"));
}

// A found status with an empty value gives no publication row, but the candidate's raw value must
// still be reported. The hand-made form goes straight to buildSocialMetadataRows, and as it has no
// platform, URLs or rule version, two rows are the complete result.
void TestSocialMetadataReport::publicationRawRowWithoutPublicationRow()
{
    const QJsonObject candidate{{"rawValue", "soon"},
                                {"status", "unresolved"},
                                {"unit", "unknown"},
                                {"precision", "unknown"}};
    const QJsonObject published{
        {"status", "found"}, {"value", ""}, {"candidates", QJsonArray{candidate}}};
    const QJsonObject form{
        {"fields", QJsonObject{{"publishedAt", published}, {"postId", found("1")}}}};
    const Rows expected = {{"Post ID", "1"},
                           {"Publication raw value", "soon (unresolved, unknown, unknown)"}};
    QCOMPARE(SocialMetadataReport::buildSocialMetadataRows(form), expected);
}

// The limit is 1024 UTF-16 code units, and the marker is added on top of it. A character made of
// two units must be kept whole or left out whole, since half of one is not valid text.
void TestSocialMetadataReport::longTextsAreCutWithoutSplittingPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString longText(1500, QLatin1Char('a'));
    const QString tail(50, QLatin1Char('c'));
    // The pair takes up positions 1023 and 1024, so a cut at 1024 would separate its halves. The
    // text is therefore cut one unit earlier, at 1023.
    const QString pairAtCut = QString(1023, QLatin1Char('b')) + Pair + tail;
    // Here the pair takes up positions 1022 and 1023 and ends exactly at the cut, so it stays, and
    // only the tail is replaced by the marker.
    const QString pairBeforeCut = QString(1022, QLatin1Char('d')) + Pair + tail;
    const QString exact(1024, QLatin1Char('f'));
    QTest::newRow("1500 characters") << longText << longText.left(1024) + Marker;
    QTest::newRow("pair across the cut") << pairAtCut << pairAtCut.left(1023) + Marker;
    QTest::newRow("pair before the cut") << pairBeforeCut << pairBeforeCut.left(1024) + Marker;
    QTest::newRow("exactly the limit") << exact << exact;
    // 1022 + 2 = 1024 units: the limit is reached but not passed, so nothing is cut and no marker
    // is added.
    QTest::newRow("pair ends at the limit")
        << QString(1022, QLatin1Char('g')) + Pair << QString(1022, QLatin1Char('g')) + Pair;
}

// The same text goes into four places, since the limit must hold for the document's own texts and
// the target URL as well as for a field.
void TestSocialMetadataReport::longTextsAreCutWithoutSplittingPairs()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QJsonObject source = document("video", {{"postText", found(text)}});
    source.insert("documentUrl", text);
    source.insert("ruleVersion", text);
    // value() returns a copy, so the changed target has to be inserted again to take effect.
    QJsonObject sourceTarget = source.value("target").toObject();
    sourceTarget.insert("url", text);
    source.insert("target", sourceTarget);
    const Rows rows = Report::socialMetadataRows(source);
    // The label is passed as the failure message, because otherwise a failure wouldn't tell which
    // of the four texts was wrong.
    for (const char *label : {"Document URL", "Target URL", "Post text", "Rule version"})
        QVERIFY2(valueOf(rows, label) == shown, label);
}

// A path is kept if it is relative, has 1 to 512 characters, and contains no backslash, no colon
// and no part that is exactly "..". Two dots inside a longer name, as in "a..b.json", are fine.
void TestSocialMetadataReport::artifactPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kept");
    QTest::newRow("relative") << "social/post-1/metadata.json" << true;
    QTest::newRow("empty parts") << "social//metadata.json" << true;
    QTest::newRow("dots in a name") << "social/..hidden/a..b.json" << true;
    QTest::newRow("512 characters") << QString(512, QLatin1Char('p')) << true;
    // One character too many drops the path completely. Unlike a text it isn't shortened, as a
    // shortened path would name a different file.
    QTest::newRow("513 characters") << QString(513, QLatin1Char('p')) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent part") << "social/../../etc/passwd" << false;
    QTest::newRow("leading parent") << "../metadata.json" << false;
    QTest::newRow("trailing parent") << "social/.." << false;
    QTest::newRow("leading slash") << "/tmp/metadata.json" << false;
    QTest::newRow("backslash") << "social\\metadata.json" << false;
    QTest::newRow("drive colon") << "C:/metadata.json" << false;
    QTest::newRow("colon inside") << "social/a:b.json" << false;
}

void TestSocialMetadataReport::artifactPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, kept);
    QJsonObject source = document("video", {});
    // "other" has an acceptable path but must never be kept, so the key is checked as well as the
    // path.
    source.insert("artifacts", QJsonObject{{"snapshot", path},
                                           {"rules", path},
                                           {"metadata", path},
                                           {"other", "kept/nowhere.json"}});
    const QJsonObject artifacts = compactOne(source).value("artifacts").toObject();
    const QStringList expected =
        kept ? QStringList{"metadata", "rules", "snapshot"} : QStringList();
    QCOMPARE(artifacts.keys(), expected);
    if (kept)
        QCOMPARE(artifacts.value("snapshot").toString(), path);
}

// Covers three things at once: which items are unusable, where the limit falls, and how the
// remaining items are numbered.
void TestSocialMetadataReport::collectionItemsAreBoundedAndNumbered()
{
    // The first three items are unusable: a blank identity, an identity that isn't text, and no
    // field with a value. The fourth is usable, but its identity of 300 characters must be cut to
    // 256 plus the marker.
    QJsonArray reactions{item("  ", {{"name", found("blank identity")}}),
                         item(QJsonValue(5), {{"name", found("number identity")}}),
                         item("no-fields", {{"name", found("  ")}}),
                         item(QString(300, QLatin1Char('i')), {{"name", found("long")}})};
    // Adds reactions 4 to 69, which makes 4 + 66 = 70 items. From index 4 on, an item's index
    // equals its number.
    for (int i = 4; i < 70; ++i)
        reactions.append(reaction(i));
    QJsonObject source = document("video", {});
    source.insert("collections", QJsonObject{{"reactions", reactions}});
    const QJsonObject form = compactOne(source);
    const QJsonArray kept = form.value("collections").toObject().value("reactions").toArray();
    // The limit of 64 applies to the source items before the unusable ones are removed: 64 - 3 =
    // 61 are kept and 70 - 64 = 6 are counted as omitted. The three unusable items are in neither
    // number.
    QCOMPARE(kept.size(), 61);
    QCOMPARE(kept.at(0).toObject().value("identity").toString(),
             QString(256, QLatin1Char('i')) + Marker);
    QCOMPARE(form.value("collectionOmittedItemCount").toObject().value("reactions").toInt(), 6);
    const Rows rows = SocialMetadataReport::buildSocialMetadataRows(form);
    // Rows are numbered by position among the kept items, without gaps: the long identity is 1,
    // reaction 4 is 2, and reaction 63, the last within the limit, is 61.
    QCOMPARE(valueOf(rows, "Reaction 1 - Name"), QStringLiteral("long"));
    QCOMPARE(valueOf(rows, "Reaction 2 - Count"), QStringLiteral("4"));
    QCOMPARE(valueOf(rows, "Reaction 61 - Name"), QStringLiteral("like63"));
    QVERIFY(valueOf(rows, "Reaction 62 - Name").isNull());
    // The omitted count follows the items and comes just before the rule version and the
    // observation time, hence third from the end.
    QCOMPARE(rows.at(rows.size() - 3), qMakePair(QStringLiteral("Reaction items omitted"),
                                                 QStringLiteral("6")));
}

// Only a positive whole number that fits in 64 bits gives a row; an empty expected text means no
// row. The count is a QJsonValue so that a case can also hold a fraction or a text.
void TestSocialMetadataReport::omittedObservations_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("count");
    QTest::addColumn<QString>("row");
    QTest::newRow("reactions") << "video" << QJsonValue(5) << "5";
    QTest::newRow("profile details") << "profile" << QJsonValue(12) << "12";
    QTest::newRow("zero") << "video" << QJsonValue(0) << "";
    QTest::newRow("negative") << "video" << QJsonValue(-3) << "";
    QTest::newRow("fraction") << "video" << QJsonValue(2.5) << "";
    QTest::newRow("text") << "video" << QJsonValue("7") << "";
    // Converting a double of this size to an integer type is undefined in C++, so the range has to
    // be checked before the conversion.
    QTest::newRow("beyond 64 bits") << "video" << QJsonValue(1e300) << "";
}

void TestSocialMetadataReport::omittedObservations()
{
    QFETCH(QString, type);
    QFETCH(QJsonValue, count);
    QFETCH(QString, row);
    const bool profile = type == QLatin1String("profile");
    const QString collection = profile ? "profileDetails" : "reactions";
    QJsonObject source = document(type, {});
    // Only the shown collection's count is reported.
    source.insert("collectionOmittedObservations",
                  QJsonObject{{collection, count},
                              {profile ? "reactions" : "profileDetails", 9}});
    const Rows rows = Report::socialMetadataRows(source);
    const QString label =
        profile ? "Profile detail observations omitted" : "Reaction observations omitted";
    // For a rejected count this compares a null text with an empty one, which QCOMPARE accepts.
    // The check for the other collection uses isNull() and so really proves that its row is
    // absent.
    QCOMPARE(valueOf(rows, label), row);
    QVERIFY(valueOf(rows, profile ? "Reaction observations omitted"
                                  : "Profile detail observations omitted")
                .isNull());
    // A rejected count also leaves the key out of the form, although the other collection's 9
    // would be a valid number.
    QCOMPARE(compactOne(source).contains("collectionOmittedObservations"), !row.isEmpty());
}

void TestSocialMetadataReport::diagnosticsAreBounded()
{
    QJsonArray diagnostics;
    // segmentIndex is a text here and "extra" is an unknown key, so both must be missing from the
    // kept entries.
    for (int i = 0; i < 20; ++i)
        diagnostics.append(QJsonObject{{"code", QStringLiteral("code_%1").arg(i)},
                                       {"scriptIndex", i},
                                       {"segmentIndex", "1"},
                                       {"extra", "dropped"}});
    // Entry 0 tests the limits of the values: a code of 70 characters is cut to 64 plus the
    // marker, 4096 stays, and 1.5 and 1e300 are dropped because neither is a usable whole number.
    diagnostics.replace(0, QJsonObject{{"code", QString(70, QLatin1Char('x'))},
                                       {"segmentByteOffset", 4096},
                                       {"scriptIndex", 1.5},
                                       {"segmentIndex", 1e300}});
    QJsonObject source = document("video", {});
    source.insert("diagnostics", diagnostics);
    source.insert("captureDiagnostics", QJsonArray{QJsonObject{{"code", "capture_late"}}});
    const QJsonObject form = compactOne(source);
    const QJsonArray kept = form.value("diagnostics").toArray();
    // The first 16 of the 20 entries are kept in order, and 20 - 16 = 4 are counted as omitted.
    QCOMPARE(kept.size(), 16);
    QCOMPARE(form.value("diagnosticsOmittedCount").toInt(), 4);
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators between the macro's arguments.
    QCOMPARE(kept.at(0).toObject(),
             (QJsonObject{{"code", QString(64, QLatin1Char('x')) + Marker},
                          {"segmentByteOffset", 4096}}));
    QCOMPARE(kept.at(15).toObject(), (QJsonObject{{"code", "code_15"}, {"scriptIndex", 15}}));
    QCOMPARE(form.value("captureDiagnostics").toArray(),
             (QJsonArray{QJsonObject{{"code", "capture_late"}}}));
    // The two lists are counted separately, and a list within the limit gets no omitted count at
    // all.
    QVERIFY(!form.contains("captureDiagnosticsOmittedCount"));
    // Replaces the earlier list. An empty one must leave the key out of the form instead of
    // storing an empty array.
    source.insert("diagnostics", QJsonArray());
    QVERIFY(!compactOne(source).contains("diagnostics"));
}

// The first two documents are kept in source order and the third is dropped. The side must
// survive, and an empty input gives an empty array.
void TestSocialMetadataReport::onlyTwoDocumentsAreKept()
{
    QJsonArray documents;
    for (const char *platform : {"facebook", "instagram", "tiktok"})
        documents.append(QJsonObject{{"platform", platform}, {"side", "left"}});
    const QJsonArray forms = SocialMetadataReport::compactSocialMetadata(documents);
    QCOMPARE(forms.size(), 2);
    QCOMPARE(forms.at(0).toObject().value("platform").toString(), QStringLiteral("facebook"));
    QCOMPARE(forms.at(1).toObject().value("platform").toString(), QStringLiteral("instagram"));
    QCOMPARE(forms.at(1).toObject().value("side").toString(), QStringLiteral("left"));
    QVERIFY(SocialMetadataReport::compactSocialMetadata(QJsonArray()).isEmpty());
}

void TestSocialMetadataReport::emptyValuesGiveNoRows()
{
    QVERIFY(Report::socialMetadataRows(QJsonObject()).isEmpty());
    // Blank texts and values of the wrong type count as absent: a number as rule version, an array
    // as fields and a text as collections must give no rows and must not fail.
    QVERIFY(Report::socialMetadataRows(QJsonObject{{"platform", "  "},
                                                   {"ruleVersion", 3},
                                                   {"target", QJsonObject{{"url", ""}}},
                                                   {"fields", QJsonArray{1}},
                                                   {"collections", "none"}})
                .isEmpty());
    // Only the target URL is emptied, so only its row may disappear; the other rows of the
    // document stay in their usual order.
    QJsonObject source = document("video", {});
    QJsonObject sourceTarget = source.value("target").toObject();
    sourceTarget.insert("url", "");
    source.insert("target", sourceTarget);
    QCOMPARE(labelsOf(Report::socialMetadataRows(source)),
             QStringList({"Platform", "Document URL", "Rule version", "Observed at UTC"}));
}

QTEST_GUILESS_MAIN(TestSocialMetadataReport)
#include "tst_socialmetadatareport.moc"

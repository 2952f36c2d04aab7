/*
 * Checks how single candidates are gathered into a map by field, and how one field's list is then
 * reduced to an entry with a status, a value, its sources and the candidates behind it. Inputs and
 * expected results are built with the same small helpers and compared as whole JSON values, so an
 * extra or missing key fails a test. No state passes between the tests.
 */
#include "socialpostmetadataprobe.h"

#include <QtTest>

using Probe = SocialPostMetadataProbe;

namespace {

// The index is the sole difference between two sources, so equal indexes give equal objects and
// stand for the same place seen twice.
QJsonObject source(int index)
{
    return QJsonObject{{"kind", "script_json"}, {"scriptIndex", index}, {"adapter", "a"},
                       {"jsonPath", QJsonArray{"id"}}};
}

// rest supplies extra keys and may set the status, which defaults to "found". It cannot override
// value or provenance, as those are inserted after it is copied.
QJsonObject candidate(const QString &value, const QJsonArray &provenance,
                      const QJsonObject &rest = {})
{
    QJsonObject object = rest;
    object.insert("value", value);
    object.insert("provenance", provenance);
    if (!object.contains("status"))
        object.insert("status", "found");
    return object;
}

// Serves as the source handed to addUrlCandidate and, unchanged, as the provenance expected back.
const QJsonObject Url{{"kind", "url"}, {"snapshotProperty", "url"}, {"url", "https://x"}};

// The utc text is fixed and not computed from raw, so callers must pass a raw time for that same
// instant, such as 12:00:00.5+02:00 for 10:00:00.5Z.
QJsonObject timeDetails(const QString &raw)
{
    return QJsonObject{{"rawValue", raw},        {"format", "iso8601"}, {"unit", "iso8601"},
                       {"precision", "fractional_second"}, {"fractionalDigits", 1},
                       {"utc", "2024-05-01T10:00:00.500Z"}};
}

} // namespace

class TestSocialFieldResolution : public QObject
{
    Q_OBJECT

private slots:
    void candidatesMergeByValueRawValueUnitAndStatus();
    void emptyCandidatesAddNothing();
    void urlCandidatesNeedText_data();
    void urlCandidatesNeedText();
    void resolve_data();
    void resolve();
};

// Five candidates are added for postId and four remain, because only the third agrees with an
// earlier one in value, status and raw value.
void TestSocialFieldResolution::candidatesMergeByValueRawValueUnitAndStatus()
{
    QJsonObject map;
    Probe::addFieldCandidate(&map, "postId", candidate("1", {source(0)}));
    Probe::addFieldCandidate(&map, "postId", candidate("2", {source(0)}));
    // Merges into the first entry: source 1 is appended and source 0, already listed, is not
    // repeated, which leaves 0, 1.
    Probe::addFieldCandidate(&map, "postId", candidate("1", {source(1), source(0)}));
    // Same value under another status, and with a raw value on one side only.
    Probe::addFieldCandidate(&map, "postId",
                             candidate("1", {source(2)}, {{"status", "unresolved"}}));
    Probe::addFieldCandidate(&map, "postId", candidate("1", {source(3)}, {{"rawValue", "1"}}));
    // The value "1" is known under postId, but fields are kept apart, so username gets an entry of
    // its own.
    Probe::addFieldCandidate(&map, "username", candidate("1", {source(4)}));
    QCOMPARE(map.value("postId").toArray(),
             (QJsonArray{candidate("1", {source(0), source(1)}), candidate("2", {source(0)}),
                         candidate("1", {source(2)}, {{"status", "unresolved"}}),
                         candidate("1", {source(3)}, {{"rawValue", "1"}})}));
    QCOMPARE(map.value("username").toArray(), QJsonArray{candidate("1", {source(4)})});
}

// An empty object must not even create the key, or the field would look as if something had been
// found for it.
void TestSocialFieldResolution::emptyCandidatesAddNothing()
{
    QJsonObject map;
    Probe::addFieldCandidate(&map, "postId", QJsonObject());
    QVERIFY(map.isEmpty());
}

void TestSocialFieldResolution::urlCandidatesNeedText_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("added");
    QTest::newRow("text") << QJsonValue("AbC") << true;
    QTest::newRow("empty text") << QJsonValue("") << false;
    QTest::newRow("number") << QJsonValue(42) << false;
    // Undefined is what QJsonObject::value returns for an absent key, so a caller can pass a
    // lookup on without testing it first.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestSocialFieldResolution::urlCandidatesNeedText()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, added);
    QJsonObject map;
    Probe::addUrlCandidate(&map, Url, "postShortcode", value);
    // For a refused value the whole map must stay empty, not hold the field with an empty list. An
    // accepted text keeps its case, as "AbC" shows.
    const QJsonObject expected =
        added ? QJsonObject{{"postShortcode", QJsonArray{candidate(value.toString(), {Url})}}}
              : QJsonObject();
    QCOMPARE(map, expected);
}

void TestSocialFieldResolution::resolve_data()
{
    QTest::addColumn<QJsonArray>("candidates");
    QTest::addColumn<QJsonObject>("expected");
    const QJsonObject unresolved{{"status", "unresolved"}};
    // This is the one outcome without a "candidates" key; the other rows expect the list to be
    // repeated in the entry.
    QTest::newRow("none") << QJsonArray()
                          << QJsonObject{{"status", "not_found"},
                                         {"value", ""},
                                         {"provenance", QJsonArray()}};
    const QJsonArray one{candidate("7", {source(0)})};
    QTest::newRow("one found")
        << one << QJsonObject{{"status", "found"}, {"value", "7"},
                              {"provenance", QJsonArray{source(0)}}, {"candidates", one}};
    // The sources 0, Url and Url, 1 join to 0, Url, 1 with the shared one listed once. The raw
    // value of the second candidate stays in the list and is not lifted into the entry.
    const QJsonArray agreeing{candidate("7", {source(0), Url}), candidate("7", {Url, source(1)},
                                                                          {{"rawValue", "x"}})};
    QTest::newRow("two agreeing copy no details")
        << agreeing << QJsonObject{{"status", "found"}, {"value", "7"},
                                   {"provenance", QJsonArray{source(0), Url, source(1)}},
                                   {"candidates", agreeing}};
    // With 7 against 8 neither wins: the value is left empty, and both remain available among the
    // candidates.
    const QJsonArray disagreeing{candidate("7", {source(0)}), candidate("8", {source(1)})};
    QTest::newRow("two values")
        << disagreeing << QJsonObject{{"status", "conflict"}, {"value", ""},
                                      {"provenance", QJsonArray{source(0), source(1)}},
                                      {"candidates", disagreeing}};
    // An unresolved candidate is not ignored in favour of a found one; together they make a
    // conflict, and the 7 is withheld.
    const QJsonArray withUnresolved{candidate("7", {source(0)}),
                                    candidate("", {source(1)}, unresolved)};
    QTest::newRow("found and unresolved")
        << withUnresolved << QJsonObject{{"status", "conflict"}, {"value", ""},
                                         {"provenance", QJsonArray{source(0), source(1)}},
                                         {"candidates", withUnresolved}};
    // The two candidates are identical on purpose: their common source appears once in the entry,
    // while the list still holds both.
    const QJsonArray onlyUnresolved{candidate("", {source(0)}, unresolved),
                                    candidate("", {source(0)}, unresolved)};
    QTest::newRow("only unresolved")
        << onlyUnresolved << QJsonObject{{"status", "unresolved"}, {"value", ""},
                                         {"provenance", QJsonArray{source(0)}},
                                         {"candidates", onlyUnresolved}};
    const QJsonArray time{candidate("2024-05-01T10:00:00.500Z", {source(0)},
                                    timeDetails("2024-05-01T10:00:00.5Z"))};
    // A single candidate passes its details up to the entry, such as rawValue, precision and utc.
    // The exception is "format", which is why it is removed from the expected entry.
    QJsonObject timeEntry = timeDetails("2024-05-01T10:00:00.5Z");
    timeEntry.remove("format");
    timeEntry.insert("status", "found");
    timeEntry.insert("value", "2024-05-01T10:00:00.500Z");
    timeEntry.insert("provenance", QJsonArray{source(0)});
    timeEntry.insert("candidates", time);
    QTest::newRow("one time copies its details") << time << timeEntry;
    // Both raw texts mean the same instant and so agree on the value. Since there are two
    // candidates, even details they have in common, such as the unit, are not copied.
    const QJsonArray times{time.first(), candidate("2024-05-01T10:00:00.500Z", {source(1)},
                                                   timeDetails("2024-05-01T12:00:00.5+02:00"))};
    QTest::newRow("two agreeing times copy none")
        << times << QJsonObject{{"status", "found"}, {"value", "2024-05-01T10:00:00.500Z"},
                                {"provenance", QJsonArray{source(0), source(1)}},
                                {"candidates", times}};
}

void TestSocialFieldResolution::resolve()
{
    QFETCH(QJsonArray, candidates);
    QFETCH(QJsonObject, expected);
    QCOMPARE(Probe::resolveField(candidates), expected);
}

// The moc file has to follow the class it describes, since the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestSocialFieldResolution)
#include "tst_socialfieldresolution.moc"

// Snapshot intake: the snapshot checks, the source checks and the cutting of
// page scripts and captured responses into JSON segments.
#include "socialpostmetadataprobe.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace {

// Every snapshot that snapshotOf builds carries this url. The origin of a captured response is
// judged against the platform name passed to the intake instead.
const QString InstagramPost = QStringLiteral("https://www.instagram.com/p/Cx1abc/");

// An entry without sourceKind, which the intake reads as a page script. It counts as four JSON
// values (the object, id, type and text), and the node budget sums below depend on that number.
QJsonObject pageScript(const QString &text)
{
    return {{"id", "data"}, {"type", "application/json"}, {"text", text}};
}

// A captured response that passes every source check as it stands, so a row can break one member
// and know that this member alone caused the diagnostic. The query and fragment in sourceUrl are
// part of the accepted form.
QJsonObject capturedResponse(const QString &text)
{
    return {{"id", "responses/0001.json"},
            {"type", "application/json"},
            {"sourceKind", "captured_response"},
            {"sourceUrl", "https://www.instagram.com/api/graphql?doc_id=1#part"},
            {"capturedAtUtc", "2024-05-01T10:00:00Z"},
            {"text", text}};
}

// Works on its own copy of the entry, so the shared base entries of a data function stay unchanged
// from row to row.
QJsonObject with(QJsonObject entry, const QString &key, const QJsonValue &value)
{
    // Undefined takes the member out, while a default QJsonValue() is null and stays in as a
    // member. The rows "no id" and "null type" rely on this difference.
    if (value.isUndefined())
        entry.remove(key);
    else
        entry.insert(key, value);
    return entry;
}

// Text that does not parse gives an empty array, which reads as "no diagnostics expected". The
// literals passed here must therefore be valid JSON.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

// Used where a snapshot must lack a member or hold one of the wrong type, which snapshotOf cannot
// produce. Text that does not parse gives an empty object.
QJsonObject jsonObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Holds three JSON values before any entry is counted: the object, url and scripts.
QJsonObject snapshotOf(const QJsonArray &scripts)
{
    return {{"url", InstagramPost}, {"scripts", scripts}};
}

// Arrays nested 'depth' levels deep around one number.
QByteArray nested(int depth)
{
    // nested(2) gives [[1]]. With the outermost array at depth 0, the number sits at exactly
    // 'depth'.
    return QByteArray(depth, '[') + '1' + QByteArray(depth, ']');
}

// The result costs count + 1 JSON values, because the array itself is counted: numbers(3) is
// [0,1,2] and costs four.
QJsonArray numbers(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(i);
    return array;
}

} // namespace

// Most slots build a snapshot from the helpers above, send it through runIntake and compare the
// compact segment list and the diagnostics with the row's expectation. The slots for the snapshot
// checks call checkSnapshot directly, since they end before any script is cut.
class TestSnapshotIntake : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data. A renamed
    // slot must take its _data partner along, or its QFETCH calls find no columns.
    void safeRelativeName_data();
    void safeRelativeName();
    void snapshotChecks_data();
    void snapshotChecks();
    void snapshotCompactSize_data();
    void snapshotCompactSize();
    void snapshotChargesBudget();
    void sourceChecks_data();
    void sourceChecks();
    void segmentation_data();
    void segmentation();
    void scriptByteLimit_data();
    void scriptByteLimit();
    void nodeBudget_data();
    void nodeBudget();
    void descriptorIsEntryWithSegmentMembers();
    void fixtures_data();
    void fixtures();

private:
    // What one run of both intake steps left behind. When the snapshot check refuses, only check
    // and nodeBudget have been handed to the probe, and the other members keep their defaults.
    struct Intake
    {
        // Empty when the snapshot passed, otherwise the refusal code.
        QString check;
        QJsonArray diagnostics;
        QStringList segments; // "script:segment:offset"
        // The return value of intakeScripts. It stays true when the snapshot was refused
        // beforehand, so it means something only while check is empty.
        bool complete = true;
        // Counts values spent, not values left: it grows from the snapshot's own count as segments
        // are accepted.
        int nodeBudget = 0;
        // The segments themselves, for tests that look at roots and descriptors and not just at
        // positions.
        SocialPostMetadataProbe::SegmentList list;
    };
    static Intake runIntake(const QJsonObject &snapshot, const QString &platform);
};

// Runs the two steps in the order they need: the snapshot check fills the node count, and the
// script intake goes on from it.
TestSnapshotIntake::Intake TestSnapshotIntake::runIntake(const QJsonObject &snapshot,
                                                         const QString &platform)
{
    Intake intake;
    intake.check = SocialPostMetadataProbe::checkSnapshot(snapshot, &intake.nodeBudget);
    // A refused snapshot must not reach the script intake, whose input is expected to have the
    // checked shape and a valid starting count.
    if (!intake.check.isEmpty())
        return intake;
    // The same counter goes in again, so the segments are charged on top of the snapshot's values
    // and not from zero.
    intake.complete = SocialPostMetadataProbe::intakeScripts(
        snapshot, platform, &intake.diagnostics, &intake.list, &intake.nodeBudget);
    for (const SocialPostMetadataProbe::Segment &segment : qAsConst(intake.list)) {
        // The second segment of script 2, starting at byte 73 of its text, becomes "2:1:73". One
        // string list then compares order, numbering and offsets at once.
        intake.segments.append(
            QStringLiteral("%1:%2:%3")
                .arg(segment.scriptIndex)
                .arg(segment.descriptor.value("segmentIndex").toInt())
                .arg(segment.descriptor.value("segmentByteOffset").toInteger()));
    }
    return intake;
}

// The column safe says whether the name must come back or be refused. The value is a QJsonValue so
// that rows can also pass something other than a string.
void TestSnapshotIntake::safeRelativeName_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << QJsonValue("snapshot.json") << true;
    QTest::newRow("folders") << QJsonValue("a/b/c.json") << true;
    // Parts that are "." or empty are accepted, and the name is expected back exactly as given,
    // not normalised to "a/b".
    QTest::newRow("dot and empty parts") << QJsonValue("./a//b/.") << true;
    // Two dots are refused only when they make up a whole part, so "..b" and "c.." pass.
    QTest::newRow("dots inside a part") << QJsonValue("a/..b/c..") << true;
    // This row and the next fix the length limit on both sides: 512 UTF-16 units pass, 513 do not.
    QTest::newRow("512 units") << QJsonValue(QString(512, 'a')) << true;
    QTest::newRow("513 units") << QJsonValue(QString(513, 'a')) << false;
    QTest::newRow("empty") << QJsonValue("") << false;
    QTest::newRow("leading slash") << QJsonValue("/etc/passwd") << false;
    QTest::newRow("parent part") << QJsonValue("a/../b") << false;
    QTest::newRow("parent only") << QJsonValue("..") << false;
    QTest::newRow("trailing parent") << QJsonValue("a/..") << false;
    QTest::newRow("backslash") << QJsonValue("a\\b") << false;
    QTest::newRow("drive colon") << QJsonValue("c:a") << false;
    QTest::newRow("query") << QJsonValue("a?b") << false;
    QTest::newRow("fragment") << QJsonValue("a#b") << false;
    QTest::newRow("line feed") << QJsonValue("a\nb") << false;
    // 0x1f is the last control character below the space. Together with 0x7f in the next row it
    // marks the edges of the refused control range.
    QTest::newRow("unit separator") << QJsonValue(QStringLiteral("a\x1f")) << false;
    QTest::newRow("delete") << QJsonValue(QStringLiteral("a\x7f")) << false;
    QTest::newRow("non-ASCII") << QJsonValue(QStringLiteral("caf\u00e9/\u00fc.json")) << true;
    // Values that are not strings give an empty result, as a refused name does, and need no check
    // of their own by the caller.
    QTest::newRow("number") << QJsonValue(1) << false;
    QTest::newRow("null") << QJsonValue() << false;
}

void TestSnapshotIntake::safeRelativeName()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, safe);
    // An accepted name is returned unchanged and a refused one as an empty string. QCOMPARE treats
    // null and empty strings as equal, so this does not tell those two apart.
    QCOMPARE(SocialPostMetadataProbe::safeRelativeName(value), safe ? value.toString() : QString());
}

// An empty code means the snapshot passes. The rows stand on both sides of each bound: 128 and 129
// scripts, depth 64 and 65, 100000 and 100001 values.
void TestSnapshotIntake::snapshotChecks_data()
{
    QTest::addColumn<QJsonObject>("snapshot");
    QTest::addColumn<QString>("code");

    QJsonArray scripts128;
    for (int i = 0; i < 128; ++i)
        scripts128.append(pageScript("{}"));
    // A copy, so the 128 entries stay as they are for their own row and only this array gets one
    // more.
    QJsonArray scripts129 = scripts128;
    scripts129.append(pageScript("{}"));

    QTest::newRow("minimal") << snapshotOf({}) << QString();
    QTest::newRow("128 scripts") << snapshotOf(scripts128) << QString();
    QTest::newRow("129 scripts") << snapshotOf(scripts129) << "snapshot_shape";
    // From here one required member at a time is missing or of the wrong type: url must be a
    // string and scripts an array.
    QTest::newRow("no url") << jsonObject(R"({"scripts":[]})") << "snapshot_shape";
    QTest::newRow("numeric url") << jsonObject(R"({"url":1,"scripts":[]})") << "snapshot_shape";
    QTest::newRow("no scripts") << jsonObject(R"({"url":"u"})") << "snapshot_shape";
    QTest::newRow("scripts object")
        << jsonObject(R"({"url":"u","scripts":{}})") << "snapshot_shape";
    // The object is depth 0: a value under 64 nested arrays sits at depth 65.
    QTest::newRow("64 levels below a member")
        << jsonObject("{\"url\":\"u\",\"scripts\":[],\"x\":" + nested(63) + "}") << QString();
    // The outermost array under x is at depth 1, so nested(64) puts its number at depth 65.
    // nested(63) in the row before ends at 64, the last depth accepted.
    QTest::newRow("65 levels below a member")
        << jsonObject("{\"url\":\"u\",\"scripts\":[],\"x\":" + nested(64) + "}")
        << "snapshot_limit";
    // Object, url, scripts and pad make four values: 99996 numbers fill the budget.
    QTest::newRow("100000 values")
        << with(snapshotOf({}), "pad", numbers(99996)) << QString();
    // One number more than the row before: 4 + 99997 = 100001.
    QTest::newRow("100001 values")
        << with(snapshotOf({}), "pad", numbers(99997)) << "snapshot_limit";
    // The limit is checked before the shape: a bad shape over the limit is a limit.
    QTest::newRow("limit before shape")
        << with(jsonObject(R"({"url":1})"), "pad", numbers(99999)) << "snapshot_limit";
}

void TestSnapshotIntake::snapshotChecks()
{
    QFETCH(QJsonObject, snapshot);
    QFETCH(QString, code);
    int budget = -1;
    QCOMPARE(SocialPostMetadataProbe::checkSnapshot(snapshot, &budget), code);
}

// The limit applies to the UTF-8 bytes of the compact JSON form, not to characters. The rows vary
// the bytes per character so that a count of UTF-16 units would give wrong answers.
void TestSnapshotIntake::snapshotCompactSize_data()
{
    QTest::addColumn<QChar>("padding");
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<QString>("code");

    // The padding fills the compact form up to the limit, plus extraBytes.
    QTest::newRow("exactly the limit") << QChar('x') << 0 << QString();
    QTest::newRow("one byte over") << QChar('x') << 1 << "snapshot_limit";
    // Two UTF-8 bytes per character: fewer units than bytes.
    QTest::newRow("two-byte characters at the limit") << QChar(0xe9) << 0 << QString();
    // Two extra bytes are exactly one more two-byte character, so the text stays uniform and the
    // size is over by the smallest step it can take.
    QTest::newRow("two-byte characters over") << QChar(0xe9) << 2 << "snapshot_limit";
    // More UTF-16 units than the limit allows bytes.
    QTest::newRow("far over") << QChar('x') << 1000000 << "snapshot_limit";
}

void TestSnapshotIntake::snapshotCompactSize()
{
    QFETCH(QChar, padding);
    QFETCH(int, extraBytes);
    QFETCH(QString, code);

    // The empty pad member is already present, so its key, quotes and comma are part of the
    // measured size and only the characters of the text remain to be added.
    const QJsonObject bare = with(snapshotOf({}), "pad", "");
    const qint64 bareBytes = QJsonDocument(bare).toJson(QJsonDocument::Compact).size();
    // The bytes the padding must supply to bring the compact form to the limit plus extraBytes.
    const qint64 fill = SocialPostMetadata::MaximumSnapshotBytes - bareBytes + extraBytes;
    const qint64 unitBytes = QString(padding).toUtf8().size();
    // A remainder that does not fill a whole character is made up with 'x'. With 101 bytes to fill
    // and two bytes per character this gives 50 characters and one 'x'.
    const QString text = QString(fill / unitBytes, padding) + QString(fill % unitBytes, 'x');
    const QJsonObject snapshot = with(bare, "pad", text);
    // Checks the construction before the probe: if the padding were written escaped, or counted
    // wrongly, the comparison below would be about some other size.
    QCOMPARE(QJsonDocument(snapshot).toJson(QJsonDocument::Compact).size(),
             SocialPostMetadata::MaximumSnapshotBytes + extraBytes);
    int budget = 0;
    QCOMPARE(SocialPostMetadataProbe::checkSnapshot(snapshot, &budget), code);
}

// Follows one counter through both steps: first the snapshot's own values, then those of the
// parsed segment.
void TestSnapshotIntake::snapshotChargesBudget()
{
    // Starting at -1 shows that checkSnapshot sets the counter and does not add to it, since
    // adding would give 6 below.
    int budget = -1;
    const QJsonObject snapshot = snapshotOf({pageScript("[1,2]")});
    QCOMPARE(SocialPostMetadataProbe::checkSnapshot(snapshot, &budget), QString());
    // Object, url, scripts, the entry and its id, type and text.
    QCOMPARE(budget, 7);
    QJsonArray diagnostics;
    SocialPostMetadataProbe::SegmentList segments;
    QVERIFY(SocialPostMetadataProbe::intakeScripts(snapshot, "instagram", &diagnostics,
                                                   &segments, &budget));
    // The text "[1,2]" was one string value in the snapshot. Parsed, it costs three more, the
    // array and its two numbers, so 7 becomes 10.
    QCOMPARE(budget, 10);
}

// Each row gives the codes expected for one entry and how many segments it still yields. Most
// codes go with 0 segments, but captured_time_not_exact goes with 1.
void TestSnapshotIntake::sourceChecks_data()
{
    QTest::addColumn<QJsonValue>("entry");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("segments");

    const QJsonObject page = pageScript("{}");
    const QJsonObject captured = capturedResponse("{}");
    const QStringList none;
    const QStringList shape{"script_shape"};
    const QStringList sourceShape{"script_source_shape"};
    const QStringList urlInvalid{"captured_source_url_invalid"};
    const QStringList notExact{"captured_time_not_exact"};

    QTest::newRow("page script") << QJsonValue(page) << none << 1;
    // A missing kind, "page_script" and an empty string all lead to the same reading as a page
    // script.
    QTest::newRow("page script by kind") << QJsonValue(with(page, "sourceKind", "page_script"))
                                         << none << 1;
    QTest::newRow("empty kind") << QJsonValue(with(page, "sourceKind", "")) << none << 1;
    // For a page script type must be a string, but its content is free. Captured responses are
    // held to one exact type further down.
    QTest::newRow("page script, any type") << QJsonValue(with(page, "type", "text/plain"))
                                           << none << 1;
    // The id of a page script may be empty, whereas the same id on a captured response is refused,
    // because there it must be a relative file name.
    QTest::newRow("page script, empty id") << QJsonValue(with(page, "id", "")) << none << 1;
    QTest::newRow("captured response") << QJsonValue(captured) << none << 1;

    // The entry itself is a string here. That its content would parse as an object does not help.
    QTest::newRow("not an object") << QJsonValue("{}") << shape << 0;
    QTest::newRow("numeric text") << QJsonValue(with(page, "text", 1)) << shape << 0;
    // A missing member and a null one are both shape errors: id, type and text must all be present
    // as strings.
    QTest::newRow("no id") << QJsonValue(with(page, "id", QJsonValue::Undefined)) << shape << 0;
    QTest::newRow("null type") << QJsonValue(with(page, "type", QJsonValue())) << shape << 0;

    QTest::newRow("other kind") << QJsonValue(with(page, "sourceKind", "dom")) << sourceShape << 0;
    QTest::newRow("captured, ld+json")
        << QJsonValue(with(captured, "type", "application/ld+json")) << sourceShape << 0;
    // The type is compared as a whole, so a charset parameter is enough to refuse the source.
    QTest::newRow("captured, type with parameter")
        << QJsonValue(with(captured, "type", "application/json; charset=utf-8")) << sourceShape
        << 0;
    QTest::newRow("captured, empty id") << QJsonValue(with(captured, "id", "")) << sourceShape
                                        << 0;
    // The ids in this row and the next two break the rules that the safeRelativeName rows pin
    // down: a leading slash, a colon, a parent part.
    QTest::newRow("captured, absolute id") << QJsonValue(with(captured, "id", "/r.json"))
                                           << sourceShape << 0;
    QTest::newRow("captured, colon in id") << QJsonValue(with(captured, "id", "c:r.json"))
                                           << sourceShape << 0;
    QTest::newRow("captured, parent in id") << QJsonValue(with(captured, "id", "a/../r.json"))
                                            << sourceShape << 0;

    // The url is well formed, but its host does not belong to "instagram", the platform that
    // sourceChecks passes.
    QTest::newRow("captured from another platform")
        << QJsonValue(with(captured, "sourceUrl", "https://www.tiktok.com/api/item/"))
        << urlInvalid << 0;
    QTest::newRow("captured over ftp")
        << QJsonValue(with(captured, "sourceUrl", "ftp://www.instagram.com/api/")) << urlInvalid
        << 0;
    QTest::newRow("captured from an odd port")
        << QJsonValue(with(captured, "sourceUrl", "https://www.instagram.com:8080/api/"))
        << urlInvalid << 0;
    QTest::newRow("captured without url")
        << QJsonValue(with(captured, "sourceUrl", QJsonValue::Undefined)) << urlInvalid << 0;
    // Another host of the platform, a repeated query key and a fragment are all accepted.
    QTest::newRow("captured, query and fragment")
        << QJsonValue(with(captured, "sourceUrl", "https://i.instagram.com/api?a=1&a=2#x"))
        << none << 1;

    // A missing or inexact time is reported but does not drop the source, hence one code and one
    // segment.
    QTest::newRow("captured without time")
        << QJsonValue(with(captured, "capturedAtUtc", QJsonValue::Undefined)) << notExact << 1;
    // Without an offset the time does not name one instant, so it counts as inexact.
    QTest::newRow("captured, time without offset")
        << QJsonValue(with(captured, "capturedAtUtc", "2024-05-01T10:00:00")) << notExact << 1;
    QTest::newRow("captured, time with fraction and offset")
        << QJsonValue(with(captured, "capturedAtUtc", "2024-05-01T10:00:00.250+02:00")) << none
        << 1;
}

void TestSnapshotIntake::sourceChecks()
{
    QFETCH(QJsonValue, entry);
    QFETCH(QStringList, codes);
    QFETCH(int, segments);

    // A sound source after the one under test: one refusal skips only its source.
    const Intake intake = runIntake(snapshotOf({entry, pageScript("[]")}), "instagram");
    QStringList reported;
    // Every diagnostic must point at script 0, the entry under test. The default of -1 makes a
    // missing index fail, where a plain toInt() would read it as 0.
    for (const QJsonValue &diagnostic : intake.diagnostics) {
        reported.append(diagnostic["code"].toString());
        QCOMPARE(diagnostic["scriptIndex"].toInt(-1), 0);
    }
    QCOMPARE(reported, codes);
    // A lone time diagnostic also makes the result incomplete, even though nothing was skipped.
    QCOMPARE(intake.complete, codes.isEmpty());
    // The extra one is the "[]" script that follows. This check has to precede last() below,
    // because a failed QCOMPARE returns and so keeps last() off an empty list.
    QCOMPARE(intake.list.size(), segments + 1);
    QCOMPARE(intake.segments.last(), "1:0:0");
}

// Segments are listed as "script:segment:offset", with the offset in bytes of the source's text.
// Page scripts are one document, while captured responses may also be cut into lines.
void TestSnapshotIntake::segmentation_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QJsonArray>("diagnostics");

    const QJsonArray none;
    QStringList manyLines;
    QString manyText;
    for (int i = 0; i < 129; ++i) {
        manyText += "{}\n";
        if (i < 128)
            manyLines.append(QStringLiteral("0:%1:%2").arg(i).arg(3 * i));
    }

    QTest::newRow("whole object") << pageScript(R"({"a":1})") << QStringList{"0:0:0"} << none;
    // The offset is where the segment's text begins, not its first bracket: white space in front
    // still gives 0.
    QTest::newRow("whole array, white space around")
        << pageScript(" \n[1]\n ") << QStringList{"0:0:0"} << none;
    // "for (;;);" is nine bytes long, so the document starts at byte 9. "while(1);" in the next
    // row has the same length.
    QTest::newRow("for prefix") << pageScript(R"(for (;;);{"a":1})") << QStringList{"0:0:9"}
                                << none;
    QTest::newRow("while prefix") << pageScript(R"(while(1);{"a":1})")
                                  << QStringList{"0:0:9"} << none;
    // The prefix is the five bytes before the line feed. The line feed belongs to the segment and
    // passes as white space, so the offset is 5 and not 6.
    QTest::newRow("bracket prefix") << pageScript(")]}',\n{\"a\":1}") << QStringList{"0:0:5"}
                                    << none;
    // A prefix counts only at the very first byte. After a blank it remains part of the text,
    // which then fails to parse from offset 0.
    QTest::newRow("blank before prefix")
        << pageScript(R"( for (;;);{"a":1})") << QStringList()
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":0}])");
    // The offset of a diagnostic also lies after the prefix, at the start of the text that was
    // parsed.
    QTest::newRow("page script malformed after prefix")
        << pageScript("for (;;);{bad") << QStringList()
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":9}])");
    QTest::newRow("page script of JSON lines is one document")
        << pageScript("{}\n{}") << QStringList()
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":0}])");
    // 42 is valid JSON, but a segment's root must be an object or an array, so a scalar is
    // reported as malformed.
    QTest::newRow("page script scalar") << pageScript("42") << QStringList()
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":0}])");
    // An empty page script is a malformed document, while an empty captured body further down gets
    // script_framing_unsupported.
    QTest::newRow("page script empty") << pageScript("") << QStringList()
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":0}])");
    // Depth starts again at 0 with the segment's own root. The number in nested(64) sits at depth
    // 64 and passes, and in nested(65) it is one level too deep.
    QTest::newRow("page script 64 deep") << pageScript(nested(64)) << QStringList{"0:0:0"}
                                         << none;
    QTest::newRow("page script 65 deep")
        << pageScript(nested(65)) << QStringList()
        << jsonArray(R"([{"code":"segment_too_deep","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":0}])");
    QTest::newRow("page script 65 deep after prefix")
        << pageScript("while(1);" + nested(65)) << QStringList()
        << jsonArray(R"([{"code":"segment_too_deep","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":9}])");

    QTest::newRow("captured whole document with prefix")
        << capturedResponse(")]}',\n{\"a\":1}") << QStringList{"0:0:5"} << none;
    // Blank lines take no segment index, but their bytes count. The first line and the empty one
    // end at byte 9, the second line ends at 17, and the three bytes of "  \n" move the last to
    // 20.
    QTest::newRow("three lines, blank lines skipped")
        << capturedResponse("{\"a\":1}\n\n{\"b\":2}\n  \n[3]\n")
        << QStringList{"0:0:0", "0:1:9", "0:2:20"} << none;
    // The carriage return counts towards the offset: seven bytes of JSON and two of line ending
    // put the second line at 9.
    QTest::newRow("lines ending in CR LF")
        << capturedResponse("{\"a\":1}\r\n{\"b\":2}\r\n") << QStringList{"0:0:0", "0:1:9"}
        << none;
    // The broken line keeps index 1 and the line after it is still read as index 2. Its offset is
    // 8 + 5 = 13.
    QTest::newRow("second line malformed")
        << capturedResponse("{\"a\":1}\n{bad\n[1]") << QStringList{"0:0:0", "0:2:13"}
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":1,"segmentByteOffset":8}])");
    // Offsets count from the start of the whole text, prefix included: 9 for the prefix and 8 for
    // the first line give 17.
    QTest::newRow("lines after a whole-body prefix")
        << capturedResponse("for (;;);{\"a\":1}\n{\"b\":2}")
        << QStringList{"0:0:9", "0:1:17"} << none;
    // A prefix is also removed from a single line: the line starts at 8 and its document at 8 + 9
    // = 17.
    QTest::newRow("prefix on a line")
        << capturedResponse("{\"a\":1}\nfor (;;);{\"b\":2}")
        << QStringList{"0:0:0", "0:1:17"} << none;
    QTest::newRow("blank before a line's prefix")
        << capturedResponse("{\"a\":1}\n for (;;);{}") << QStringList{"0:0:0"}
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":1,"segmentByteOffset":8}])");
    QTest::newRow("scalar line") << capturedResponse("{}\n7") << QStringList{"0:0:0"}
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":1,"segmentByteOffset":3}])");
    QTest::newRow("deep line") << capturedResponse("{}\n" + nested(65)) << QStringList{"0:0:0"}
        << jsonArray(R"([{"code":"segment_too_deep","scriptIndex":0,
                          "segmentIndex":1,"segmentByteOffset":3}])");
    // The excess is reported once for the source, without a segment index or offset, and the 128
    // segments already cut are kept.
    QTest::newRow("129 lines") << capturedResponse(manyText) << manyLines
                               << jsonArray(R"([{"code":"segment_count_limit","scriptIndex":0}])");
    // The diagnostic names only the script, since no segment could be framed that would have an
    // index or offset.
    QTest::newRow("markup body") << capturedResponse("<html></html>") << QStringList()
        << jsonArray(R"([{"code":"script_framing_unsupported","scriptIndex":0}])");
    QTest::newRow("only white space after a prefix")
        << capturedResponse("for (;;);  \n\t\n") << QStringList()
        << jsonArray(R"([{"code":"script_framing_unsupported","scriptIndex":0}])");
    QTest::newRow("empty body") << capturedResponse("") << QStringList()
        << jsonArray(R"([{"code":"script_framing_unsupported","scriptIndex":0}])");
    // Only one line has content, and it opens with a brace, so the body is framed as JSON and then
    // fails as segment 0.
    QTest::newRow("brace then blank lines")
        << capturedResponse("{\n\n \n") << QStringList()
        << jsonArray(R"([{"code":"segment_malformed","scriptIndex":0,
                          "segmentIndex":0,"segmentByteOffset":0}])");
}

void TestSnapshotIntake::segmentation()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QStringList, segments);
    QFETCH(QJsonArray, diagnostics);

    const Intake intake = runIntake(snapshotOf({entry}), "instagram");
    QCOMPARE(intake.segments, segments);
    QCOMPARE(intake.diagnostics, diagnostics);
    // For these rows, a complete result means exactly that nothing was reported.
    QCOMPARE(intake.complete, diagnostics.isEmpty());
    for (const SocialPostMetadataProbe::Segment &segment : intake.list)
        QVERIFY(segment.root.isObject() || segment.root.isArray());
}

// The column read tells whether the text must yield a segment. The limit counts UTF-8 bytes, as
// for the whole snapshot.
void TestSnapshotIntake::scriptByteLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");

    const qsizetype limit = SocialPostMetadata::MaximumScriptBytes;
    // {"a":""} is 8 bytes around the padding.
    QTest::newRow("limit in ASCII") << "{\"a\":\"" + QString(limit - 8, 'x') + "\"}" << true;
    // Eight bytes of frame and limit - 7 of padding make limit + 1.
    QTest::newRow("one byte over") << "{\"a\":\"" + QString(limit - 7, 'x') + "\"}" << false;
    // Each character takes two bytes, so half as many are needed. Integer division rounds down,
    // which keeps the text from exceeding the limit.
    QTest::newRow("limit in two-byte characters")
        << "{\"a\":\"" + QString((limit - 8) / 2, QChar(0xe9)) + "\"}" << true;
    // Fewer UTF-16 units than the limit, more UTF-8 bytes.
    QTest::newRow("two-byte characters over")
        << QString(limit / 2 + 1, QChar(0xe9)) << false;
    // This text is not JSON, yet script_limit is expected and not segment_malformed: the size is
    // judged before any parsing.
    QTest::newRow("far over") << QString(limit + 1, 'x') << false;
}

void TestSnapshotIntake::scriptByteLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, read);

    // The small second script must be read either way, so an oversized source costs only itself.
    const Intake intake = runIntake(snapshotOf({pageScript(text), pageScript("{}")}),
                                    "instagram");
    const QStringList expected = read ? QStringList{"0:0:0", "1:0:0"} : QStringList{"1:0:0"};
    QCOMPARE(intake.segments, expected);
    QCOMPARE(intake.diagnostics,
             read ? QJsonArray() : jsonArray(R"([{"code":"script_limit","scriptIndex":0}])"));

    // A captured response with an inexact time reports the time first.
    const Intake captured = runIntake(
        snapshotOf({with(capturedResponse(text), "capturedAtUtc", QJsonValue::Undefined)}),
        "instagram");
    QCOMPARE(captured.diagnostics.first()["code"].toString(), "captured_time_not_exact");
    // The inexact time is always reported here and the size only when the text is over the limit.
    // This fixes the order of the two checks as well as their number.
    QCOMPARE(captured.diagnostics.size(), read ? 1 : 2);
    if (!read)
        QCOMPARE(captured.diagnostics.last()["code"].toString(), "script_limit");
}

// Each row lists the texts of its page scripts. A segment costs its root and every value in it:
// nine numbers in an array are ten values.
void TestSnapshotIntake::nodeBudget_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QJsonArray>("diagnostics");

    // The snapshot itself holds 99990 values: 10 remain for the segments.
    QTest::newRow("segment of 10 values") << QStringList{"[1,2,3,4,5,6,7,8,9]"}
                                          << QStringList{"0:0:0"} << QJsonArray();
    QTest::newRow("segment of 11 values")
        << QStringList{"[1,2,3,4,5,6,7,8,9,10]"} << QStringList()
        << jsonArray(R"([{"code":"segment_node_limit","scriptIndex":0}])");
    // The first script uses up all ten remaining values, so even "[]", which costs one, is
    // refused.
    QTest::newRow("first come, first served")
        << QStringList{"[1,2,3,4,5,6,7,8,9]", "[]"} << QStringList{"0:0:0"}
        << jsonArray(R"([{"code":"segment_node_limit","scriptIndex":1}])");
    // The first script would need eleven values and is refused without being charged. All ten are
    // still there for the second.
    QTest::newRow("a refused segment costs nothing")
        << QStringList{"[1,2,3,4,5,6,7,8,9,10]", "[1,2,3,4,5,6,7,8,9]"}
        << QStringList{"1:0:0"}
        << jsonArray(R"([{"code":"segment_node_limit","scriptIndex":0}])");
}

void TestSnapshotIntake::nodeBudget()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, segments);
    QFETCH(QJsonArray, diagnostics);

    // The entries cost values too, so padding shrinks by four for each text: 99982 numbers with
    // one script, 99978 with two. Either way the snapshot comes to 99990.
    QJsonArray scripts;
    for (const QString &text : texts)
        scripts.append(pageScript(text));
    // Object, url, scripts, pad, and four values per entry besides the padding.
    const int padding = 99990 - 4 - 4 * int(texts.size());
    const Intake intake = runIntake(with(snapshotOf(scripts), "pad", numbers(padding)),
                                    "instagram");
    // A mistake in the padding could push the snapshot itself over the limit. Checked first, that
    // shows up here and not as a puzzling difference in segments.
    QCOMPARE(intake.check, QString());
    QCOMPARE(intake.segments, segments);
    QCOMPARE(intake.diagnostics, diagnostics);
    QVERIFY(intake.nodeBudget <= SocialPostMetadata::MaximumNodes);
}

// A descriptor must be the source's entry with just segmentIndex and segmentByteOffset added.
// Comparing whole objects also catches members that were dropped or added.
void TestSnapshotIntake::descriptorIsEntryWithSegmentMembers()
{
    // The member "extra" has no meaning to the checks and must still come through to the
    // descriptor, nested object included.
    const QJsonObject entry =
        with(capturedResponse("{\"a\":1}\n[2]"), "extra", QJsonObject{{"kept", true}});
    const Intake intake = runIntake(snapshotOf({pageScript("{}"), entry}), "instagram");
    QCOMPARE(intake.list.size(), 3);
    // Segment 0 of the list belongs to the page script, so the two lines of the captured response
    // are at 1 and 2.
    for (int line = 0; line < 2; ++line) {
        const SocialPostMetadataProbe::Segment &segment = intake.list.at(1 + line);
        QCOMPARE(segment.scriptIndex, 1);
        QJsonObject expected = entry;
        expected.insert("segmentIndex", line);
        // The first line and its line feed take eight bytes, which puts the second line at 8.
        expected.insert("segmentByteOffset", line * 8);
        QCOMPARE(segment.descriptor, expected);
    }
    QCOMPARE(intake.list.at(1).root, QJsonValue(QJsonObject{{"a", 1}}));
    QCOMPARE(intake.list.at(2).root, QJsonValue(QJsonArray{2}));
}

void TestSnapshotIntake::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QJsonArray>("diagnostics");

    // Script 3 is refused for its url and yields nothing, script 4 loses only its second segment,
    // and script 6 is reported for its time but still read. The offsets depend on the exact bytes
    // of the fixture, so editing that file means updating them.
    QTest::newRow("Instagram post")
        << "snapshot-instagram-post.json" << "instagram"
        << QStringList{"0:0:0", "1:0:9", "2:0:0", "2:1:73", "4:0:6", "6:0:0"}
        << jsonArray(R"([{"code":"captured_source_url_invalid","scriptIndex":3},
                         {"code":"segment_malformed","scriptIndex":4,
                          "segmentIndex":1,"segmentByteOffset":14},
                         {"code":"segment_malformed","scriptIndex":5,
                          "segmentIndex":0,"segmentByteOffset":0},
                         {"code":"captured_time_not_exact","scriptIndex":6}])");
    QTest::newRow("TikTok profile") << "snapshot-tiktok-profile.json" << "tiktok"
                                    << QStringList{"0:0:0", "1:0:9", "1:1:84"} << QJsonArray();
}

void TestSnapshotIntake::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, platform);
    QFETCH(QStringList, segments);
    QFETCH(QJsonArray, diagnostics);

    // TESTDATA_DIR must be defined by the build as a string literal, because it is joined to "/"
    // at compile time.
    QFile fixture(QStringLiteral(TESTDATA_DIR "/") + file);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // A fixture that does not parse becomes an empty object, which has no url and so fails the
    // check comparison below.
    const QJsonObject snapshot = QJsonDocument::fromJson(fixture.readAll()).object();
    const Intake intake = runIntake(snapshot, platform);
    QCOMPARE(intake.check, QString());
    QCOMPARE(intake.segments, segments);
    QCOMPARE(intake.diagnostics, diagnostics);
    QCOMPARE(intake.complete, diagnostics.isEmpty());
}

// Starts the tests with a QCoreApplication, so they run without a display. The moc include after
// it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSnapshotIntake)
#include "tst_snapshotintake.moc"

// Seeded random input for the snapshot intake: mutated fixtures, random
// snapshots of every source shape, deep nesting and inputs at and over the
// size limits. Nothing may crash, every result must keep the intake's bounds,
// and time and memory must stay bounded. SNAPSHOT_FUZZ_SEED and
// SNAPSHOT_FUZZ_ROUNDS replay or lengthen a run.
#include "socialpostmetadataprobe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <sys/resource.h>

namespace {

// Compared after the intake has returned, so it reports a slow input but cannot stop one that
// hangs.
constexpr qint64 MaximumSecondsPerInput = 20;
// Peak resident memory of the whole run (SNAPSHOT_FUZZ_PEAK_MB may raise it
// for sanitizer builds). An intake that copied the source entry per segment
// needs about two gigabytes for the oversized cases.
constexpr quint32 MaximumPeakMegabytes = 768;

// Every code the intake may report. A code added to the intake must be added here too, or takeIn
// fails on it.
const QSet<QString> IntakeCodes{
    "script_shape",        "script_source_shape",        "captured_source_url_invalid",
    "captured_time_not_exact", "script_limit",          "script_framing_unsupported",
    "script_empty",        "segment_count_limit",        "segment_too_deep",
    "segment_malformed",   "segment_node_limit"};
// The codes that concern one particular segment. Only these carry segmentByteOffset;
// segment_node_limit does not, despite its name.
const QSet<QString> SegmentCodes{"segment_too_deep", "segment_malformed"};

// An unset, negative or otherwise unreadable variable gives the fallback. A plain "0" is a valid
// number and is used.
quint32 environmentNumber(const char *name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

// Linux gives ru_maxrss in KiB, hence the division. The value is the highest the process has ever
// reached and does not fall when memory is released.
qint64 peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Returns empty bytes when the file cannot be opened, so the caller has to check for that before
// using them.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(TESTDATA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Random snapshot documents and mutations, all from one seed.
class SnapshotGenerator
{
public:
    // Every draw advances this one generator. Adding, removing or reordering draws changes all
    // inputs that follow for the same seed.
    explicit SnapshotGenerator(quint32 seed) : m_random(seed) {}

    // Gives 0 to bound - 1, so it can index a list of 'bound' entries directly.
    int below(int bound) { return int(m_random.bounded(quint32(bound))); }
    // below(100) gives 0 to 99, so chance(3) is true for 0, 1 and 2.
    bool chance(int percent) { return below(100) < percent; }

    QByteArray snapshot()
    {
        QJsonArray scripts;
        // One snapshot in twenty has 120 to 131 scripts, which falls on both sides of the limit of
        // 128. The others have 0 to 7.
        const int count = chance(5) ? 120 + below(12) : below(8);
        for (int i = 0; i < count; ++i)
            scripts.append(chance(3) ? QJsonValue(below(3)) : QJsonValue(entry()));
        QJsonObject snapshot{{"url", pick(Urls)}, {"scripts", scripts}};
        // This step and the next spoil the shape of a tenth of the snapshots each: a number as
        // url, an object as scripts. The rates are low so that most snapshots get as far as the
        // script intake.
        if (chance(10))
            snapshot.insert("url", below(2));
        if (chance(10))
            snapshot.insert("scripts", QJsonObject{{"0", entry()}});
        if (chance(30))
            snapshot.insert("snapshotFile", pick(Names));
        if (chance(20))
            snapshot.insert("dom", QJsonArray{1});
        return QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
    }

    // Byte-level damage: flips, inserted brackets and quotes, cut and
    // repeated ranges.
    QByteArray mutated(QByteArray bytes)
    {
        // One to eight changes are applied, each to the result of the one before. The loop stops
        // once nothing is left, as there is no position to pick in empty bytes.
        const int steps = 1 + below(8);
        for (int step = 0; step < steps && !bytes.isEmpty(); ++step) {
            const int at = below(int(bytes.size()));
            switch (below(5)) {
            case 0:
                bytes[at] = char(below(256));
                break;
            case 1:
                // Inserts a run of 1 to 80 copies of one character. Runs of more than 64 opening
                // brackets can pass the depth limit on their own.
                bytes.insert(at, QByteArray(1 + below(80), "[{\"\\]}"[below(6)]));
                break;
            case 2:
                bytes.remove(at, 1 + below(64));
                break;
            case 3:
                // Repeats the range in place: the copy goes in just before the original.
                bytes.insert(at, bytes.mid(at, 1 + below(256)));
                break;
            default:
                // Cuts off everything from the chosen byte on. At position 0 this empties the
                // input and ends the loop.
                bytes.truncate(at);
                break;
            }
        }
        return bytes;
    }

    // Nesting far past every limit, in the snapshot, a script and a line.
    QByteArray deep()
    {
        // Gives 60 to 2059 levels, so a few inputs fall right around the limit of 64 and most are
        // far beyond it.
        const int depth = 60 + below(2000);
        const QByteArray nest = QByteArray(depth, '[') + QByteArray(depth, ']');
        switch (below(3)) {
        case 0:
            // The text is put together by hand, which works because none of the Urls contains a
            // quote or a backslash that would need escaping.
            return "{\"url\":\"" + pick(Urls).toUtf8() + "\",\"scripts\":[],\"x\":" + nest + "}";
        case 1:
            return wrap(page(QString::fromLatin1(nest)));
        default:
            // The deep line stands between two good ones, so the intake has to get past it and go
            // on.
            return wrap(captured("{}\n" + QString::fromLatin1(nest) + "\n[]"));
        }
    }

private:
    static const QStringList Urls;
    // captured() takes the first entry of SourceUrls, Names and Times as the sound one. Keep an
    // acceptable value in first place in these three lists.
    static const QStringList SourceUrls;
    static const QStringList Names;
    static const QStringList Times;
    static const QList<QByteArray> Prefixes;

    QString pick(const QStringList &list) { return list.at(below(int(list.size()))); }

    // Puts one entry into an otherwise valid snapshot, so that the entry's text decides what
    // happens.
    QByteArray wrap(const QJsonObject &entry)
    {
        const QJsonObject snapshot{{"url", pick(Urls)}, {"scripts", QJsonArray{entry}}};
        return QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
    }

    QJsonObject page(const QString &text)
    {
        return {{"id", pick(Names)}, {"type", "application/json"}, {"text", text}};
    }

    // Mostly a sound captured response, now and then with a bad name, origin
    // or time.
    QJsonObject captured(const QString &text)
    {
        // The remaining quarter picks from the whole list, which includes the first entry again.
        // With seven names the sound id comes up in about 79 of 100 cases.
        return {{"id", chance(75) ? Names.first() : pick(Names)},
                {"type", "application/json"},
                {"sourceKind", "captured_response"},
                {"sourceUrl", chance(75) ? SourceUrls.first() : pick(SourceUrls)},
                {"capturedAtUtc", chance(75) ? Times.first() : pick(Times)},
                {"text", text}};
    }

    QJsonObject entry()
    {
        QJsonObject entry = chance(50) ? captured(sourceText()) : page(sourceText());
        // A page entry can become a captured_response here without having a sourceUrl or a time,
        // and a captured one can turn into a page script with members to spare.
        if (chance(10))
            entry.insert("sourceKind", pick({"", "page_script", "dom", "captured_response"}));
        if (chance(5))
            entry.insert("type", pick({"text/html", "application/ld+json"}));
        // Replaces a required string with null or the number 1, the two ways a member can be
        // present and still have the wrong type.
        if (chance(5))
            entry.insert(pick({"id", "type", "text"}), below(2) ? QJsonValue() : QJsonValue(1));
        // Removing a member the entry does not have does nothing, so page entries are often
        // unaffected.
        if (chance(5))
            entry.remove(pick({"sourceUrl", "capturedAtUtc", "id"}));
        return entry;
    }

    // A script's text: a document, JSON lines or garbage, maybe with a prefix.
    QString sourceText()
    {
        QByteArray text = chance(30) ? Prefixes.at(below(int(Prefixes.size()))) : QByteArray();
        // Mostly a single line. Of the rest, one in twenty has 120 to 139 lines, on both sides of
        // the limit of 128, and the others have 2 to 7.
        const int lines = chance(60) ? 1 : (chance(5) ? 120 + below(20) : 2 + below(6));
        for (int line = 0; line < lines; ++line) {
            // Mixes the line endings a body may have, with a line of one blank among them, since
            // blank lines move offsets without taking an index.
            if (line > 0)
                text += chance(20) ? "\r\n" : (chance(20) ? "\n \n" : "\n");
            if (chance(10))
                text += Prefixes.at(below(int(Prefixes.size())));
            // Caps the values on one line: usually 40, now and then 3000, so that larger documents
            // occur without slowing every round.
            int budget = chance(3) ? 3000 : 40;
            text += chance(8) ? QByteArray("<html>{") : value(0, &budget);
        }
        return QString::fromUtf8(text);
    }

    // Random JSON text, valid unless a rare damage step cuts it.
    QByteArray value(int depth, int *budget)
    {
        // Each value is charged, containers included, and the count is shared through the pointer
        // by the whole recursion.
        --*budget;
        // A container needs budget left and a depth under 70. That bounds the recursion yet still
        // lets it pass the limit of 64. The chance drops from 80 to 45 percent at depth 3, so that
        // nesting usually ends by itself.
        const bool container = *budget > 0 && depth < 70 && chance(depth < 3 ? 80 : 45);
        if (!container) {
            switch (below(6)) {
            case 0: return QByteArray::number(below(1000000) - 1000);
            // below(3) reaches only 'a', '[' and '{', so the string never holds a bare quote.
            // Brackets inside strings must not count as nesting.
            case 1: return "\"" + QByteArray(below(20), "a[{\"}]"[below(3)]) + "\"";
            // An escaped quote followed by brackets: a scanner that took the quote for the end of
            // the string would count the brackets as structure.
            case 2: return "\"\\\"[{\"";
            case 3: return chance(50) ? "true" : "null";
            case 4: return "1.5e3";
            // The only step that writes broken JSON, in about 3 of 100 draws of this case.
            default: return chance(3) ? QByteArray("{bad") : QByteArray("\"x\"");
            }
        }
        const bool object = chance(50);
        QByteArray text(1, object ? '{' : '[');
        const int members = below(5);
        // Checks the budget before each member, so a container may end early but is always closed.
        // The comma is written just before a further member and never dangles.
        for (int i = 0; i < members && *budget > 0; ++i) {
            if (i > 0)
                text += ',';
            if (object)
                text += "\"k" + QByteArray::number(i) + "\":";
            text += value(depth + 1, budget);
        }
        return text + (object ? '}' : ']');
    }

    QRandomGenerator m_random;
};

const QStringList SnapshotGenerator::Urls{
    "https://www.instagram.com/p/Cx1abc/", "https://www.tiktok.com/@some.user",
    "https://www.facebook.com/somepage/posts/123", "not a url", ""};
// The first two are accepted for Instagram. The rest differ in host, scheme, port or form, and one
// carries a user name.
const QStringList SnapshotGenerator::SourceUrls{
    "https://www.instagram.com/api/graphql?doc_id=1", "https://i.instagram.com/api/v1/x/#f",
    "https://www.tiktok.com/api/item/detail/", "ftp://www.instagram.com/x",
    "https://www.instagram.com:8080/x", "https://user@www.instagram.com/x", "%%%", ""};
const QStringList SnapshotGenerator::Names{
    "responses/0001.json", "", "/abs.json", "a/../b.json", "c:x", "data", "r\x01.json"};
const QStringList SnapshotGenerator::Times{
    "2024-05-01T10:00:00Z", "2024-05-01T10:00:00.123456789+02:00", "2024-13-01T10:00:00Z",
    "2024-05-01T10:00:00", "yesterday"};
// The last one starts with a blank, so it is not recognised as a prefix and stays in the text.
const QList<QByteArray> SnapshotGenerator::Prefixes{"for (;;);", "while(1);", ")]}',",
                                                    " for (;;);"};

} // namespace

class TestSnapshotIntakeFuzz : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name before all others, so the seed and the number of rounds
    // are set when they run.
    void initTestCase();
    void mutatedFixtures();
    void randomSnapshots();
    void deepNesting();
    void oversizedInputs_data();
    void oversizedInputs();
    // Has to stay the last slot. Qt Test runs slots in the order they are declared, and the peak
    // covers only what ran before it was read.
    void memoryStaysBounded();

private:
    // Takes one serialised snapshot in as the extraction does and checks
    // everything the intake promises about its result.
    void takeIn(const QByteArray &bytes, const QString &context);

    quint32 m_seed = 0;
    int m_rounds = 0;
};

void TestSnapshotIntakeFuzz::initTestCase()
{
    m_seed = environmentNumber("SNAPSHOT_FUZZ_SEED", 20261217);
    m_rounds = int(environmentNumber("SNAPSHOT_FUZZ_ROUNDS", 400));
    // Printed on every run so that a failure can be replayed by passing the same seed.
    qInfo("seed %u, %d rounds", m_seed, m_rounds);
}

// Returns quietly when the input is refused at an early bound, since a refusal is a valid outcome.
// A failed check returns only from this function, so callers that loop must look at
// currentTestFailed().
void TestSnapshotIntakeFuzz::takeIn(const QByteArray &bytes, const QString &context)
{
    // Kept as a named variable because QVERIFY2 takes a C string, which must outlive each use
    // below.
    const QByteArray where = context.toUtf8();
    QElapsedTimer timer;
    timer.start();
    // The serialised snapshot's own bounds come before its parse.
    if (bytes.size() > SocialPostMetadata::MaximumSnapshotBytes
        || !SocialPostMetadataProbe::jsonNestingWithin(bytes, SocialPostMetadata::MaximumDepth))
        return;
    // Damaged bytes mostly end here: text that does not parse gives a null document, which is not
    // an object.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return;
    const QJsonObject snapshot = document.object();
    int budget = 0;
    if (!SocialPostMetadataProbe::checkSnapshot(snapshot, &budget).isEmpty())
        return;
    // The count before any segment is charged, needed below to recompute the total independently.
    const int snapshotNodes = budget;
    QJsonArray diagnostics;
    SocialPostMetadataProbe::SegmentList segments;
    const bool complete = SocialPostMetadataProbe::intakeScripts(
        snapshot, QStringLiteral("instagram"), &diagnostics, &segments, &budget);
    QVERIFY2(timer.elapsed() < MaximumSecondsPerInput * 1000, where);

    // The intake may not skip anything silently, nor call a result incomplete without a
    // diagnostic.
    QCOMPARE(complete, diagnostics.isEmpty());
    QVERIFY2(budget <= SocialPostMetadata::MaximumNodes, where);
    const QJsonArray scripts = snapshot.value("scripts").toArray();
    int charged = snapshotNodes;
    // Starting at 0 with no lines suits either beginning: a first segment of script 0 counts up to
    // 1, and one of a later script starts at 1.
    int previousScript = 0;
    int linesOfScript = 0;
    for (const SocialPostMetadataProbe::Segment &segment : qAsConst(segments)) {
        QVERIFY2(segment.root.isObject() || segment.root.isArray(), where);
        // Segments come in the order of their scripts. The line count below relies on this, as it
        // starts again whenever the index changes.
        QVERIFY2(segment.scriptIndex >= previousScript && segment.scriptIndex < scripts.size(),
                 where);
        linesOfScript = segment.scriptIndex == previousScript ? linesOfScript + 1 : 1;
        previousScript = segment.scriptIndex;
        QVERIFY2(linesOfScript <= 128, where);
        const QString text = scripts.at(segment.scriptIndex)["text"].toString();
        // The default of -1 makes a missing offset fail the range check below.
        const qint64 offset = segment.descriptor.value("segmentByteOffset").toInteger(-1);
        QVERIFY2(offset >= 0 && offset <= text.toUtf8().size(), where);
        // Every descriptor carries the full text of its source, not just the part belonging to its
        // segment.
        QCOMPARE(segment.descriptor.value("text").toString(), text);
        int nodes = 0;
        // Counts the segment again from zero. False would mean that an accepted root breaks a
        // limit by itself.
        QVERIFY2(SocialPostMetadataProbe::countJsonNodes(segment.root, 0, &nodes), where);
        charged += nodes;
    }
    // The snapshot's values and those of the accepted segments must add up to the counter exactly.
    // A refused segment that was charged anyway would show as a difference here.
    QCOMPARE(charged, budget);
    for (const QJsonValue &diagnostic : qAsConst(diagnostics)) {
        const QString code = diagnostic["code"].toString();
        QVERIFY2(IntakeCodes.contains(code), qPrintable(context + ": " + code));
        const int index = diagnostic["scriptIndex"].toInt(-1);
        QVERIFY2(index >= 0 && index < scripts.size(), where);
        // Checks both directions: the two segment codes must carry an offset, and the other codes
        // must not.
        QCOMPARE(diagnostic.toObject().contains("segmentByteOffset"), SegmentCodes.contains(code));
    }
}

void TestSnapshotIntakeFuzz::mutatedFixtures()
{
    // The random tests use the seed, seed + 1 and seed + 2, so each has its own sequence and can
    // be replayed without the others.
    SnapshotGenerator generator(m_seed);
    const QList<QByteArray> fixtures{fixture("snapshot-instagram-post.json"),
                                     fixture("snapshot-tiktok-profile.json")};
    // Without this, a missing file would pass unnoticed: mutating empty bytes does nothing, and
    // takeIn returns early on them.
    for (const QByteArray &bytes : fixtures)
        QVERIFY(!bytes.isEmpty());
    for (int round = 0; round < m_rounds; ++round) {
        takeIn(generator.mutated(fixtures.at(round % 2)),
               QStringLiteral("mutated fixture, seed %1 round %2").arg(m_seed).arg(round));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSnapshotIntakeFuzz::randomSnapshots()
{
    SnapshotGenerator generator(m_seed + 1);
    for (int round = 0; round < m_rounds; ++round) {
        const QByteArray bytes = generator.snapshot();
        const QString context = QStringLiteral("seed %1 round %2").arg(m_seed + 1).arg(round);
        takeIn(bytes, context);
        // About a third of the snapshots are tried again with damaged bytes, which reaches states
        // the generator does not write itself.
        if (!QTest::currentTestFailed() && generator.chance(30))
            takeIn(generator.mutated(bytes), context + QStringLiteral(" mutated"));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSnapshotIntakeFuzz::deepNesting()
{
    SnapshotGenerator generator(m_seed + 2);
    // A quarter of the rounds, 100 by default. With fewer than four rounds set, nothing runs here.
    for (int round = 0; round < m_rounds / 4; ++round) {
        takeIn(generator.deep(), QStringLiteral("seed %1 round %2").arg(m_seed + 2).arg(round));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestSnapshotIntakeFuzz::oversizedInputs_data()
{
    QTest::addColumn<QByteArray>("snapshot");

    const qsizetype scriptBytes = SocialPostMetadata::MaximumScriptBytes;
    // The extra members go in first, so url and scripts always have the values set here.
    auto snapshotOf = [](const QJsonArray &scripts, const QJsonObject &extra = {}) {
        QJsonObject snapshot = extra;
        snapshot.insert("url", "https://www.instagram.com/p/Cx1abc/");
        snapshot.insert("scripts", scripts);
        return QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
    };
    auto captured = [](const QString &text, const QString &extra = {}) {
        return QJsonObject{{"id", "responses/0001.json"}, {"type", "application/json"},
                           {"sourceKind", "captured_response"},
                           {"sourceUrl", "https://www.instagram.com/api/graphql"},
                           {"capturedAtUtc", "2024-05-01T10:00:00Z"}, {"text", text},
                           {"extra", extra}};
    };

    // 128 lines of small documents beside a large member of the same entry:
    // each segment must share the entry, not copy it.
    QTest::newRow("large entry, many lines")
        << snapshotOf({captured(QString("{}\n").repeated(128), QString(6000000, 'x'))});
    // 20000 lines against a limit of 128: the work has to stay small although most of the text is
    // never used.
    QTest::newRow("lines past the count limit")
        << snapshotOf({captured(QString("[1]\n").repeated(20000))});
    // The brackets and quotes take four bytes, so the text is exactly as long as the limit.
    QTest::newRow("script at its byte limit")
        << snapshotOf({captured("[\"" + QString(scriptBytes - 4, 'x') + "\"]")});
    QTest::newRow("script over its byte limit")
        << snapshotOf({captured(QString(scriptBytes + 1, '['))});
    // Four sources of 50001 values each: the second finds the budget spent.
    QJsonArray heavy;
    // Each source fits the node budget alone, but two do not: 50001 twice is already over 100000.
    for (int i = 0; i < 4; ++i)
        heavy.append(captured("[" + QString("0,").repeated(49999) + "0]"));
    QTest::newRow("node budget spent") << snapshotOf(heavy);
    QJsonArray full;
    // Each line has 1003 bytes, so a source comes to 2006000 bytes of text and the four together
    // to about eight million.
    for (int i = 0; i < 4; ++i)
        full.append(captured(QString("[\"" + QString(998, 'x') + "\"]\n").repeated(2000)));
    QTest::newRow("snapshot near its byte limit") << snapshotOf(full);
    // The padding alone is as long as the limit, so the quotes and other members push the snapshot
    // over. takeIn must turn it away before parsing.
    QTest::newRow("snapshot over its byte limit")
        << snapshotOf({}, {{"pad", QString(int(SocialPostMetadata::MaximumSnapshotBytes), 'x')}});
    QJsonArray deepLines;
    // 128 scripts with 100 lines of 70 unclosed brackets each: 12800 lines that are all too deep,
    // which tests the cost of refusing.
    for (int i = 0; i < 128; ++i)
        deepLines.append(captured(QString(QString(70, '[') + "\n").repeated(100)));
    QTest::newRow("many scripts, deep lines") << snapshotOf(deepLines);
}

void TestSnapshotIntakeFuzz::oversizedInputs()
{
    QFETCH(QByteArray, snapshot);
    // The row's name serves as context, because these inputs do not depend on the seed.
    takeIn(snapshot, QString::fromLatin1(QTest::currentDataTag()));
}

void TestSnapshotIntakeFuzz::memoryStaysBounded()
{
    const qint64 peak = peakMegabytes();
    qInfo("peak resident memory %lld MiB", static_cast<long long>(peak));
    // The environment variable replaces the default bound whichever way it differs, so it can also
    // set a stricter one.
    const qint64 bound = environmentNumber("SNAPSHOT_FUZZ_PEAK_MB", MaximumPeakMegabytes);
    QVERIFY2(peak < bound, qPrintable(QString::number(peak)));
}

// Needs only a QCoreApplication, as nothing here uses a window. The moc include must follow
// because the test class is defined in this source file.
QTEST_GUILESS_MAIN(TestSnapshotIntakeFuzz)
#include "tst_snapshotintakefuzz.moc"

/*
 * Throws random and damaged rules documents at the parser and judges each outcome in check, which
 * compares the refusal code with what Qt's own JSON parser makes of the same bytes. initTestCase
 * has to run first: it seeds the generator, loads the accepted fixture and lists the paths of its
 * values for the mutation tests. All tests draw from the one generator in turn, so a seed
 * reproduces an input only when the same tests run in the same order, and an added draw changes
 * the inputs after it. Loops stop at the first failure to keep its message in view.
 */
#include "peakresident.h"
#include "socialpostmetadataprobe.h"
#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

// Seeded random rules documents: random bytes, byte and value mutations of the
// accepted fixture, deep nesting and oversized input. Every call must end quickly
// with a well-formed outcome that agrees with what the input is known to be, and the
// worst inputs must not raise the memory peak far. The seed is printed; the variable
// SOCIAL_RULES_FUZZ_SEED replays a run.
class TestSocialRulesFuzz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void randomTokens();
    void byteMutations();
    void valueMutations();
    void knownNesting();
    void unbalancedNesting();
    void oversizedInput();
    void memoryStaysBounded();

private:
    // Parses the bytes and checks the outcome; `expected` (when not null) is the code
    // the input must give. Fails the running test with the seed and the input's start.
    void check(const QByteArray &bytes, const char *expected = nullptr);
    QByteArray randomTokenText(int tokens);
    QJsonValue randomValue(int depth);
    QString randomString();
    // A value nested exactly `depth` levels deep (0: a scalar), arrays and objects
    // mixed, with keys and strings full of brackets, quotes and escapes.
    QJsonValue nestedValue(int depth);
    // Yields 0 to bound - 1, so below(2) is a coin toss and 1 + below(6) gives 1 to 6. Callers
    // pass a bound of at least 1.
    int below(int bound) { return int(m_random.bounded(quint32(bound))); }

    quint32 m_seed = 0;
    QRandomGenerator m_random;
    QByteArray m_acceptedBytes;
    QJsonObject m_accepted;
    QVector<QJsonArray> m_valuePaths; // every value of the fixture
};

namespace {

// Wall-clock time for one call, set far above normal cost so that it catches runaway work and not
// a busy machine.
constexpr qint64 MaximumCallMs = 2000;
// The largest accepted document, 256 KiB; one byte more is refused as rules_limit.
constexpr int RulesBytes = 262144;

// Tokens that steer random text into and around the rules vocabulary.
const char *const Tokens[] = {
    "{", "}", "[", "]", ":", ",", "\"", "\\", "\\\"", " ", "\n", "0", "-1", "1.5", "1e999",
    "100000", "true", "false", "null", "\"*\"", "\"schemaVersion\"", "\"version\"",
    "\"1.0.0.0\"", "\"adapters\"", "\"name\"", "\"platform\"", "\"instagram\"", "\"identities\"",
    "\"guards\"", "\"fields\"", "\"path\"", "\"kind\"", "\"shortcode\"", "\"code\"",
    "\"\\u0000\"", "\"\\ud800\"", "\xff", "\xc3", "\0"};

// Serves for object keys as well as string values, so names the validator knows turn up in wrong
// places and with wrong types.
const char *const Words[] = {
    "", "*", "a", "id", "code", "shortcode", "permalink", "post_id", "profileId", "username",
    "profileUrl", "url", "pk", "user", "uniqueId", "__typename", "@type", "User", "Page",
    "Story", "Video", "equals", "oneOf", "object", "itemList", "ItemModule", "itemStruct",
    "author", "video", "post", "profile", "facebook", "instagram", "tiktok", "media",
    "reactions", "profileDetails", "count", "likeCount", "postId", "profileFollowerCount",
    "text", "unsignedInteger", "instagramMediaId", "stringId", "boolean", "unixSeconds",
    "locations", "collections", "targetType", "fallbackUnless", "identityPath", "1.0.0.0"};

// Lists the path of a value before those of its children, so the root's empty path comes first.
// For {"a":[7]} the result is [], ["a"], ["a",0]: keys are stored as strings and array positions
// as numbers, which is how jsonReplaced is given its paths.
void collectPaths(const QJsonValue &value, const QJsonArray &path, QVector<QJsonArray> *paths)
{
    paths->append(path);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Each child extends its own copy, so one member's key does not end up in the path of
            // the next.
            QJsonArray child = path;
            child.append(it.key());
            collectPaths(it.value(), child, paths);
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            QJsonArray child = path;
            child.append(i);
            collectPaths(array.at(i), child, paths);
        }
    }
}

} // namespace

void TestSocialRulesFuzz::initTestCase()
{
    bool given = false;
    // Leaves given false when the variable is unset or is not an integer, and the default seed
    // applies then; an explicit 0 is a seed like another.
    m_seed = qEnvironmentVariableIntValue("SOCIAL_RULES_FUZZ_SEED", &given);
    if (!given)
        m_seed = 20261217;
    m_random.seed(m_seed);
    qInfo("Seed %u (SOCIAL_RULES_FUZZ_SEED replays it)", m_seed);
    m_acceptedBytes = readFile(QStringLiteral(TESTDATA_DIR "/rules-accepted.json"));
    m_accepted = QJsonDocument::fromJson(m_acceptedBytes).object();
    // A missing or unreadable fixture gives an empty object. Failing here makes Qt Test skip the
    // tests, which would otherwise pick from an empty path list.
    QVERIFY(!m_accepted.isEmpty());
    collectPaths(m_accepted, QJsonArray(), &m_valuePaths);
    // Relies on collectPaths putting the root first. Without the root, path.last() has an element
    // to return and a mutation leaves the document an object.
    m_valuePaths.removeFirst(); // not the root itself
}

// A failed QVERIFY2 returns from this method only, not from the test that called it, which is why
// the loops ask currentTestFailed before another round.
void TestSocialRulesFuzz::check(const QByteArray &bytes, const char *expected)
{
    QElapsedTimer timer;
    timer.start();
    // Only this first call is timed; the reference parse and the repeated call below are outside
    // the measurement.
    const QString code = rulesRefusal(bytes);
    const qint64 elapsedMs = timer.elapsed();
    // Percent-encoding keeps control and non-ASCII bytes printable in the message; 120 bytes are
    // taken before encoding.
    const QString input = QString::fromLatin1(bytes.left(120).toPercentEncoding());
    // The input goes in as the last argument because its escapes look like place markers: a later
    // arg() would replace the %5 in an encoded "[", written %5B.
    const auto context = [&](const char *what) {
        return QStringLiteral("%1 (seed %2, %3 bytes, code '%4', %5 ms): %6")
            .arg(QLatin1String(what))
            .arg(m_seed)
            .arg(bytes.size())
            .arg(code)
            .arg(elapsedMs)
            .arg(input)
            .toLocal8Bit();
    };
    // rulesRefusal makes checks of its own on what the parser hands back, so a failure recorded by
    // now came from there.
    QVERIFY2(!QTest::currentTestFailed(), context("malformed outcome").constData());
    QVERIFY2(code.isEmpty() || code == QLatin1String("rules_limit")
                 || code == QLatin1String("rules_malformed")
                 || code == QLatin1String("rules_invalid"),
             context("unknown code").constData());
    QVERIFY2(elapsedMs < MaximumCallMs, context("too slow").constData());
    // An empty expected code demands acceptance, while a null pointer means the outcome is not
    // known in advance and only the general rules apply.
    if (expected)
        QVERIFY2(code == QLatin1String(expected), context(expected).constData());
    if (bytes.size() > RulesBytes)
        QVERIFY2(code == QLatin1String("rules_limit"),
                 context("oversized but not refused").constData());
    // What the reference parser makes of it must agree with the stage reached.
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    // The parser treats a well-formed array or bare value as malformed, so being an object is part
    // of the reference answer.
    const bool object = error.error == QJsonParseError::NoError && parsed.isObject();
    // Validation is reached only after parsing, so both outcomes need an object. Nothing is asked
    // of rules_limit, which can come before parsing, for depth, or after it, for the node count.
    if (code.isEmpty() || code == QLatin1String("rules_invalid"))
        QVERIFY2(object, context("passed as an object but does not parse as one").constData());
    if (code == QLatin1String("rules_malformed"))
        QVERIFY2(!object, context("refused as malformed but parses as an object").constData());
    // The same bytes must give the same code again, so nothing may carry over from one call to the
    // next.
    QVERIFY2(rulesRefusal(bytes) == code, context("a second call differs").constData());
    // The extraction checks an accepted object again by its node count and the size
    // of its compact form.
    int nodes = 0;
    if (code.isEmpty())
        QVERIFY2(SocialPostMetadataProbe::countJsonNodes(parsed.object(), 0, &nodes)
                     && compactJson(parsed.object()).size() <= RulesBytes,
                 context("accepted beyond the extraction's bounds").constData());
}

QByteArray TestSocialRulesFuzz::randomTokenText(int tokens)
{
    QByteArray text;
    for (int i = 0; i < tokens; ++i) {
        // One index past the table is drawn on purpose; it stands for a raw byte, which reaches
        // values that the tokens lack.
        const int pick = below(int(std::size(Tokens)) + 1);
        if (pick == int(std::size(Tokens)))
            text.append(char(below(256)));
        else if (Tokens[pick][0] == '\0')
            text.append('\0');
        else
            text.append(Tokens[pick]);
    }
    return text;
}

QString TestSocialRulesFuzz::randomString()
{
    // Half the draws are words. The runs reach 299 characters, past the bounds of 128 for a path
    // key and 256 for an adapter name, and the 69 possible surrogate pairs make up to 138 UTF-16
    // units.
    switch (below(4)) {
    case 0:
        return QString(below(300), QLatin1Char("k[{\"\\*"[below(6)]));
    case 1:
        return QString::fromUtf8("\xf0\x9f\x98\x80").repeated(below(70));
    default:
        return QString::fromLatin1(Words[below(int(std::size(Words)))]);
    }
}

QJsonValue TestSocialRulesFuzz::randomValue(int depth)
{
    // With no depth left the draw stops at 6, which rules out the array and object cases 7 and 8
    // and so ends the recursion. Kinds 3 to 6 fall to the default and give strings.
    const int kind = below(depth > 0 ? 9 : 7);
    switch (kind) {
    case 0:
        return QJsonValue::Null;
    case 1:
        return below(2) == 0;
    case 2: {
        // Includes neighbours on both sides of a bound, such as 100000 and 100001 for an index in
        // a rule path, and 2^53 + 1, which a double cannot hold exactly.
        static const double numbers[] = {0, 1, -1, 1.5, 2, 8, 9, 16, 17, 64, 65, 65535, 65536,
                                         100000, 100001, -0.0, 1e300, 9007199254740993.0};
        return numbers[below(int(std::size(numbers)))];
    }
    case 7: {
        QJsonArray array;
        for (int i = below(10); i > 0; --i)
            array.append(randomValue(depth - 1));
        return array;
    }
    case 8: {
        QJsonObject object;
        // Up to five insertions, but a word drawn twice replaces the earlier member, so the object
        // may end up smaller.
        for (int i = below(6); i > 0; --i)
            object.insert(QString::fromLatin1(Words[below(int(std::size(Words)))]),
                          randomValue(depth - 1));
        return object;
    }
    default:
        return randomString();
    }
}

QJsonValue TestSocialRulesFuzz::nestedValue(int depth)
{
    if (depth == 0)
        return below(2) ? QJsonValue(randomString()) : QJsonValue(below(100));
    // One container is put around a value of depth - 1, and the siblings added below are plain
    // strings, so the depth comes out exact, as knownNesting needs.
    QJsonValue inner = nestedValue(depth - 1);
    // Siblings of lesser depth beside the deep one.
    if (below(2)) {
        QJsonObject object{{randomString(), inner}};
        // No string from randomString ends in [ followed by a quote, so this key cannot equal the
        // first one and overwrite the deep member.
        if (below(2))
            object.insert(randomString() + QStringLiteral("[\""), randomString());
        return object;
    }
    QJsonArray array{inner};
    if (below(2))
        array.prepend(randomString());
    return array;
}

void TestSocialRulesFuzz::randomTokens()
{
    // About half the rounds use fewer than 16 tokens, where a complete small document is likelier;
    // the others go up to 399.
    for (int round = 0; round < 3000 && !QTest::currentTestFailed(); ++round)
        check(randomTokenText(below(below(2) ? 16 : 400)));
}

void TestSocialRulesFuzz::byteMutations()
{
    for (int round = 0; round < 2000 && !QTest::currentTestFailed(); ++round) {
        QByteArray bytes = m_acceptedBytes;
        // A truncation at 0 leaves nothing to edit, and the loop stops there because below needs a
        // positive bound.
        for (int edits = 1 + below(6); edits > 0 && !bytes.isEmpty(); --edits) {
            const int at = below(int(bytes.size()));
            // The length is 1 to 64 bytes but no more than remain after the position, so a removed
            // or doubled piece stays inside the text.
            const int length = 1 + below(int(qMin<qsizetype>(64, bytes.size() - at)));
            switch (below(5)) {
            case 0:
                bytes[at] = char(below(256));
                break;
            case 1:
                bytes.remove(at, length);
                break;
            case 2:
                bytes.insert(at, randomTokenText(1 + below(4)));
                break;
            case 3:
                bytes.insert(at, bytes.mid(at, length));
                break;
            default:
                bytes.truncate(at);
            }
        }
        // No code is expected: an edit inside a string may leave the document acceptable, and
        // check still holds the answer to the reference parser.
        check(bytes);
    }
}

void TestSocialRulesFuzz::valueMutations()
{
    for (int round = 0; round < 4000 && !QTest::currentTestFailed(); ++round) {
        QJsonValue document = m_accepted;
        for (int edits = 1 + below(3); edits > 0; --edits) {
            // The paths describe the untouched fixture, so a second or third edit may aim at a
            // place that an earlier one has replaced.
            QJsonArray path = m_valuePaths.at(below(int(m_valuePaths.size())));
            const int kind = below(6);
            // For the last element the next index is one past the end; for an earlier element it
            // is the following one. A path that ends in a key skips this and gets a random value.
            if (kind == 0 && path.last().isDouble())
                path.replace(path.size() - 1, path.last().toInt() + 1); // append beside it
            // QJsonObject takes an Undefined value as removal of the key, so this kind tries
            // documents with a missing member.
            document = jsonReplaced(document, path,
                                    kind == 1 ? QJsonValue(QJsonValue::Undefined)
                                              : randomValue(3));
        }
        check(compactJson(document.toObject()));
    }
}

// A nested value placed where the validator does not look (an "object" guard's value):
// the document is accepted exactly when its depth is within 20.
void TestSocialRulesFuzz::knownNesting()
{
    const QJsonObject adapter = rulesAdapter(m_accepted, QStringLiteral("instagram.post"));
    for (int round = 0; round < 600 && !QTest::currentTestFailed(); ++round) {
        // Depths run from 0 to 29. At 15 the document is 5 + 15 = 20 levels deep and accepted; at
        // 16 it has 21 and is refused.
        const int depth = below(30);
        const QJsonObject guard{{QStringLiteral("path"), QJsonArray{QStringLiteral("a")}},
                                {QStringLiteral("op"), QStringLiteral("object")},
                                {QStringLiteral("value"), nestedValue(depth)}};
        const QJsonValue changed =
            jsonReplaced(adapter, {QStringLiteral("guards"), 0}, guard);
        // Document, adapter list, adapter, guard list and guard hold the value.
        const int documentDepth = 5 + depth;
        check(compactJson(rulesDocument({changed})),
              documentDepth <= 20 ? "" : "rules_limit");
    }
}

void TestSocialRulesFuzz::unbalancedNesting()
{
    // The last depth fills the byte limit exactly, so the row of "[" is still refused for its
    // nesting and not for its size.
    for (int depth : {21, 64, 1000, 100000, RulesBytes}) {
        check(QByteArray(depth, '['), "rules_limit");
        check("{\"a\":" + QByteArray(depth, '{'), "rules_limit");
        // Closing brackets open no level, so the nesting scan lets them through and the JSON
        // parser is what refuses them.
        check(QByteArray(depth, ']'), "rules_malformed");
    }
    for (int round = 0; round < 300 && !QTest::currentTestFailed(); ++round) {
        QByteArray bytes;
        const int opening = below(60);
        for (int i = 0; i < opening; ++i)
            bytes.append(below(2) ? "[" : "{\"k\":");
        bytes.append(randomTokenText(below(20)));
        bytes.append(QByteArray(below(60), below(2) ? ']' : '}'));
        check(bytes);
    }
}

void TestSocialRulesFuzz::oversizedInput()
{
    const auto padded = [this](qsizetype size) {
        QByteArray bytes = m_acceptedBytes;
        // Blanks before the root's closing brace leave the content as it was, so size alone
        // decides. The fixture must be no longer than the size asked for.
        bytes.insert(bytes.lastIndexOf('}'), QByteArray(size - bytes.size(), ' '));
        return bytes;
    };
    check(padded(RulesBytes), "");
    check(padded(RulesBytes + 1), "rules_limit");
    check(QByteArray(8 << 20, '['), "rules_limit");
    for (int round = 0; round < 20 && !QTest::currentTestFailed(); ++round) {
        const int size = RulesBytes + 1 + below(2 << 20);
        // leftJustified with truncation cuts or pads the text to exactly this size, between 262145
        // and 2359296 bytes, so the limit applies whatever the tokens are.
        check(randomTokenText(size / 4).leftJustified(size, ' ', true), "rules_limit");
    }
}

// The heaviest documents within the bounds: many small values, and long strings.
void TestSocialRulesFuzz::memoryStaysBounded()
{
    const auto filled = [](const QByteArray &element) {
        QByteArray bytes = "{\"adapters\":[";
        // Reserves room so that the finished text is at most 262142 bytes. That holds 131064
        // zeros, more than the 100000 values allowed, but only 87376 empty objects, which pass the
        // count and fail validation.
        while (bytes.size() + element.size() + 3 < RulesBytes)
            bytes.append(element + ',');
        bytes.chop(1);
        return bytes + "]}";
    };
    const QByteArray manyValues = filled("0");
    const QByteArray manyObjects = filled("{}");
    // The key and punctuation take 14 bytes, so the document is 262142 bytes long and gets past
    // the size check to validation.
    const QByteArray longString =
        "{\"version\":\"" + QByteArray(RulesBytes - 16, 'v') + "\"}";
    check(manyObjects, "rules_invalid"); // warm-up outside the measured peak
    // The reset has to come before the reading, or the peak of earlier tests would hide growth in
    // this one.
    resetPeakResident();
    const qint64 before = peakResidentKiB();
    for (int round = 0; round < 10 && !QTest::currentTestFailed(); ++round) {
        check(manyValues, "rules_limit"); // more values than a rules object may hold
        check(manyObjects, "rules_invalid");
        check(longString, "rules_invalid");
    }
    // check also runs the reference parser and calls the rules parser twice, so the 64 MiB
    // allowance covers all of that work.
    const qint64 growthKiB = peakResidentKiB() - before;
    // A reading of 0 gives no baseline to subtract, so it fails the test instead of passing as no
    // growth.
    QVERIFY2(before > 0 && growthKiB < 64 * 1024,
             qPrintable(QStringLiteral("peak grew by %1 KiB").arg(growthKiB)));
}

QTEST_GUILESS_MAIN(TestSocialRulesFuzz)
#include "tst_socialrulesfuzz.moc"

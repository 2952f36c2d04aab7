/*
 * Pins the edges of two checks on JSON: jsonNestingWithin, which measures bracket depth on raw
 * bytes before any parsing, and countJsonNodes, which walks a parsed value. The _data methods fill
 * tables with the last accepted and first refused sizes, and the test method of the same name runs
 * once per row. The small builders above the class make inputs of an exact depth or size.
 */
#include "socialpostmetadataprobe.h"

#include <QtTest>

using Probe = SocialPostMetadataProbe;

namespace {

QByteArray nested(int levels)
{
    return QByteArray(levels, '[') + QByteArray(levels, ']');
}

QJsonValue nestedArray(int levelsBelowRoot)
{
    QJsonArray array;
    // Wraps the array so far in a new one, so n rounds give n + 1 arrays: nestedArray(64) holds 65
    // values.
    for (int i = 0; i < levelsBelowRoot; ++i)
        array = QJsonArray{array};
    return array;
}

QJsonValue flatArray(int elements)
{
    QJsonArray array;
    for (int i = 0; i < elements; ++i)
        array.append(i);
    return array;
}

} // namespace

class TestSocialJsonGuards : public QObject
{
    Q_OBJECT

private slots:
    void nesting_data();
    void nesting();
    void nodeCount_data();
    void nodeCount();
};

void TestSocialJsonGuards::nesting_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("within");
    QTest::newRow("20 levels at 20") << nested(20) << 20 << true;
    QTest::newRow("21 levels at 20") << nested(21) << 20 << false;
    QTest::newRow("64 levels at 64") << nested(64) << 64 << true;
    QTest::newRow("65 levels at 64") << nested(65) << 64 << false;
    // Opens {, {, [ and { before anything closes, so the deepest point is level 4, one past the
    // limit of 3.
    QTest::newRow("objects count too") << QByteArray(R"({"a":{"b":[{}]}})") << 3 << false;
    QTest::newRow("siblings do not add up") << QByteArray("[[],[],[[]]]") << 3 << true;
    QTest::newRow("brackets inside a string") << QByteArray(R"(["[[[{{{"])") << 1 << true;
    QTest::newRow("brackets after an escaped quote")
        << QByteArray(R"(["\"[[["])") << 1 << true;
    // The first backslash escapes the second, so the next quote closes the string and the brackets
    // after it count: three levels against a limit of 2.
    QTest::newRow("escaped backslash ends before the quote")
        << QByteArray(R"(["\\",[[1]]])") << 2 << false;
    // The scan judges depth, not syntax, so broken JSON can still be within the limit.
    QTest::newRow("unterminated string hides the rest") << QByteArray(R"(["[[[[)") << 1 << true;
    QTest::newRow("empty") << QByteArray() << 0 << true;
}

void TestSocialJsonGuards::nesting()
{
    QFETCH(QByteArray, json);
    QFETCH(int, limit);
    QFETCH(bool, within);
    QCOMPARE(Probe::jsonNestingWithin(json, limit), within);
}

void TestSocialJsonGuards::nodeCount_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<int>("count");
    QTest::newRow("100000 values with the root") << flatArray(99999) << 0 << true << 100000;
    // The value that breaks the bound is counted before the refusal, so the counter ends at
    // 100001.
    QTest::newRow("100001 values") << flatArray(100000) << 0 << false << 100001;
    QTest::newRow("object members")
        << QJsonValue(QJsonObject{{"a", 1}, {"b", QJsonArray{1, 2}}}) << 0 << true << 5;
    QTest::newRow("64 levels below the root") << nestedArray(64) << 0 << true << 65;
    // Depth is checked before counting: 66 values exist, but the one at level 65 is refused
    // uncounted.
    QTest::newRow("65 levels below the root") << nestedArray(65) << 0 << false << 65;
    // The counter is carried in, not reset, so several calls can share one budget of 100000.
    QTest::newRow("budget carried in, last value") << QJsonValue(1) << 99999 << true << 100000;
    QTest::newRow("budget carried in, spent") << QJsonValue(1) << 100000 << false << 100001;
}

void TestSocialJsonGuards::nodeCount()
{
    QFETCH(QJsonValue, value);
    QFETCH(int, start);
    QFETCH(bool, passes);
    QFETCH(int, count);
    int counter = start;
    QCOMPARE(Probe::countJsonNodes(value, 0, &counter), passes);
    QCOMPARE(counter, count);
}

QTEST_GUILESS_MAIN(TestSocialJsonGuards)
#include "tst_socialjsonguards.moc"

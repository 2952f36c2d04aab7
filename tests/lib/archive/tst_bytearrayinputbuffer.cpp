/*
 * Checks that a stream buffer built on a QByteArray hands out its bytes and seeks under fixed
 * rules. Positions from 0 up to and including the size are accepted, while positions outside that
 * range, and modes other than plain input, give -1. Each data function supplies rows to the test
 * of the same name, which builds a new buffer over ten digits for every row.
 */
#include "archive/bytearrayinputbuffer.h"

#include <QTest>

#include <istream>
#include <iterator>
#include <string>

using Mode = std::ios_base::openmode;
using Direction = std::ios_base::seekdir;

class TestByteArrayInputBuffer : public QObject
{
    Q_OBJECT

private slots:
    void readsWithoutCopy();
    void seekoff_data();
    void seekoff();
    void seekpos_data();
    void seekpos();
};

void TestByteArrayInputBuffer::readsWithoutCopy()
{
    // The length is given because the literal holds a null byte: 6 + 1 + 5 = 12 bytes. Without it
    // the array would end after "stream".
    const QByteArray data("stream\0bytes", 12);
    ByteArrayInputBuffer buffer(data);
    std::istream stream(&buffer);
    const std::string read{std::istreambuf_iterator<char>(stream), {}};
    QCOMPARE(QByteArray(read.data(), qsizetype(read.size())), data);
    stream.clear();
    // Offsets count from 0, so 2 lands on 'r' in "stream".
    QVERIFY(stream.seekg(2).good());
    char c = 0;
    QVERIFY(stream.get(c));
    QCOMPARE(c, 'r');
}

void TestByteArrayInputBuffer::seekoff_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("expected");

    // Modes and directions travel through the data table as plain int and are cast back in
    // seekoff().
    const int in = int(std::ios_base::in);
    const int beg = int(std::ios_base::beg), cur = int(std::ios_base::cur),
              end = int(std::ios_base::end);
    QTest::newRow("from the start") << 0ll << 4ll << beg << in << 4ll;
    QTest::newRow("to the end") << 0ll << 10ll << beg << in << 10ll;
    QTest::newRow("past the end") << 0ll << 11ll << beg << in << -1ll;
    QTest::newRow("before the start") << 0ll << -1ll << beg << in << -1ll;
    QTest::newRow("from the current position") << 3ll << 2ll << cur << in << 5ll;
    QTest::newRow("back from the current position") << 3ll << -3ll << cur << in << 0ll;
    // Offsets from the end are added to the size: 10 - 4 = 6.
    QTest::newRow("from the end") << 0ll << -4ll << end << in << 6ll;
    QTest::newRow("past the end from the end") << 0ll << 1ll << end << in << -1ll;
    QTest::newRow("output mode") << 0ll << 1ll << beg << int(std::ios_base::out) << -1ll;
    // Input alone would be accepted here, so this row shows that adding output is enough for a
    // refusal.
    QTest::newRow("input and output")
        << 0ll << 1ll << beg << int(std::ios_base::in | std::ios_base::out) << -1ll;
}

void TestByteArrayInputBuffer::seekoff()
{
    QFETCH(qint64, start);
    QFETCH(qint64, offset);
    QFETCH(int, direction);
    QFETCH(int, mode);
    QFETCH(qint64, expected);

    const QByteArray data("0123456789");
    ByteArrayInputBuffer buffer(data);
    // Sets the starting point that the rows relative to the current position count from, such as 3
    // + 2 = 5.
    QCOMPARE(qint64(buffer.pubseekpos(start, std::ios_base::in)), start);
    const auto position = buffer.pubseekoff(offset, Direction(direction), Mode(mode));
    QCOMPARE(qint64(position), expected);
    // A refused seek leaves the read position where it was.
    const qint64 now = expected < 0 ? start : expected;
    // Position 10 is a valid place to stand but holds no character, so sgetc() must answer EOF
    // there.
    QCOMPARE(buffer.sgetc(), now < data.size() ? int(data.at(now)) : EOF);
}

void TestByteArrayInputBuffer::seekpos_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("expected");

    const int in = int(std::ios_base::in);
    QTest::newRow("inside") << 7ll << in << 7ll;
    QTest::newRow("at the size") << 10ll << in << 10ll;
    QTest::newRow("size + 1") << 11ll << in << -1ll;
    QTest::newRow("negative") << -1ll << in << -1ll;
    QTest::newRow("output mode") << 1ll << int(std::ios_base::out) << -1ll;
}

void TestByteArrayInputBuffer::seekpos()
{
    QFETCH(qint64, position);
    QFETCH(int, mode);
    QFETCH(qint64, expected);

    const QByteArray data("0123456789");
    ByteArrayInputBuffer buffer(data);
    QCOMPARE(qint64(buffer.pubseekpos(position, Mode(mode))), expected);
}

QTEST_GUILESS_MAIN(TestByteArrayInputBuffer)
#include "tst_bytearrayinputbuffer.moc"

/*
 * Feeds byte chunks to an ExifToolChannel and checks how it cuts an answer out of them: the id
 * from the {await...} line, the output between that line and {ready}, and whether the answer is
 * complete. The table-driven test uses a new channel for each row, while the reset test keeps one
 * channel through reset() to show that nothing of the earlier input is left.
 */
#include "exiftool/exiftoolchannel.h"

#include <QTest>

class TestExifToolChannel : public QObject
{
    Q_OBJECT

private slots:
    void cutsTheAnswer_data();
    void cutsTheAnswer();
    void resetForgetsEverything();
};

void TestExifToolChannel::cutsTheAnswer_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("plain") << QByteArrayList{"{await0000000007}\n[{\"a\":1}]\n{ready}\n"} << true
                           << 7 << QByteArray("[{\"a\":1}]\n");
    QTest::newRow("carriage returns")
        << QByteArrayList{"{await0000000002}\r\none\r\ntwo\r\n{ready}\r\n"} << true << 2
        << QByteArray("one\ntwo\n");
    // A {ready} ahead of the marker completes nothing, and the text before the marker stays out of
    // the output.
    QTest::newRow("leftovers before the marker")
        << QByteArrayList{"{ready}\nold answer\n{await0000000003}\nnew\n{ready}\n"} << true << 3
        << QByteArray("new\n");
    // The cuts fall inside the marker, its digits, the text and {ready}, so an incomplete line has
    // to be kept from one feed() to the next.
    QTest::newRow("split anywhere")
        << QByteArrayList{"{awa", "it00000", "00011}\nhal", "f\n{rea", "dy}", "\n"} << true
        << 11 << QByteArray("half\n");
    // {ready} need not begin a line; the text before it becomes output without an added line feed.
    QTest::newRow("ready after text") << QByteArrayList{"{await0000000004}\nno end{ready}\n"}
                                      << true << 4 << QByteArray("no end");
    QTest::newRow("empty answer") << QByteArrayList{"{await0000000005}\n{ready}\n"} << true
                                  << 5 << QByteArray();
    // Without its line end {ready} does not count yet, and it is held back while "partial\n" is
    // already output.
    QTest::newRow("no ready yet") << QByteArrayList{"{await0000000006}\npartial\n{ready}"}
                                  << false << 6 << QByteArray("partial\n");
    // The id is -1 as long as no marker has been read.
    QTest::newRow("no marker yet") << QByteArrayList{"text\n{ready}\n"} << false << -1
                                   << QByteArray();
    QTest::newRow("later lines ignored")
        << QByteArrayList{"{await0000000008}\nx\n{ready}\n{ready}\nmore\n"} << true << 8
        << QByteArray("x\n");
}

void TestExifToolChannel::cutsTheAnswer()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, ready);
    QFETCH(int, id);
    QFETCH(QByteArray, output);
    ExifToolChannel channel;
    for (const QByteArray &chunk : chunks)
        channel.feed(chunk);
    QCOMPARE(channel.isReady(), ready);
    QCOMPARE(channel.awaitedId(), id);
    QCOMPARE(channel.output(), output);
}

void TestExifToolChannel::resetForgetsEverything()
{
    ExifToolChannel channel;
    // The unfinished "{await00" must go with reset(): joined to the "00000002}\n" fed later it
    // would read as the marker of id 2.
    channel.feed("{await0000000001}\nfirst\n{ready}\n{await00");
    QVERIFY(channel.isReady());
    channel.reset();
    QVERIFY(!channel.isReady());
    QCOMPARE(channel.awaitedId(), -1);
    channel.feed("00000002}\n");
    QCOMPARE(channel.awaitedId(), -1);
    channel.feed("{await0000000002}\nsecond\n{ready}\n");
    QCOMPARE(channel.awaitedId(), 2);
    QCOMPARE(channel.output(), QByteArray("second\n"));
}

QTEST_GUILESS_MAIN(TestExifToolChannel)
#include "tst_exiftoolchannel.moc"

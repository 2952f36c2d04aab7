/*
 * Feeds SevenZipProgress pieces of console output and records the percents it passes to its
 * callback. The parser must find the indicator among backspaces, names and messages, even when a
 * chunk ends in the middle of a number. It reports rising values only, keeps a refusal once the
 * callback has given one, and adds the closing 100 through finish if it has not been reported.
 */
#include "sevenzip/sevenzipprogress.h"

#include <QTest>

using Percents = QList<quint64>;

class TestSevenZipProgress : public QObject
{
    Q_OBJECT

private slots:
    void reportsEachPercentOnce_data();
    void reportsEachPercentOnce();
    void cancelStopsFurtherReports();
    void withoutCallbackNeverCancels();
    void finishReportsHundredOnce_data();
    void finishReportsHundredOnce();
};

void TestSevenZipProgress::reportsEachPercentOnce_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<Percents>("expected");

    // How the tool wipes its four-character indicator: back, blanks, back again. A backspace
    // therefore ends a fragment, just as a line end does.
    const QByteArray erase("\b\b\b\b    \b\b\b\b");
    QTest::newRow("redrawn indicator")
        << QByteArrayList{"  0%" + erase + "  5% 1 + a.txt" + erase + " 42%" + erase}
        << Percents{0, 5, 42};
    // The pieces "  1" and "7%" are joined into 17, which is reported when the erase sequence
    // arrives. Judging each chunk alone would give a wrong number or none.
    QTest::newRow("fragment split across chunks")
        << QByteArrayList{"  1", "7%", erase} << Percents{17};
    QTest::newRow("a step back is not reported")
        << QByteArrayList{" 50%" + erase + " 40%" + erase + " 60%" + erase} << Percents{50, 60};
    QTest::newRow("repeated percent reported once")
        << QByteArrayList{" 10%" + erase + " 10% + b" + erase + " 11%\n"} << Percents{10, 11};
    // 120 must not get through as a value of its own, and as 100 has already been reported,
    // nothing follows it.
    QTest::newRow("capped at 100")
        << QByteArrayList{" 99%" + erase + "100%" + erase + "120%\n"} << Percents{99, 100};
    // A percent counts only at the start of a fragment, after optional spaces, with the sign
    // directly behind the digits. "12 %" fails on the gap, the other two on the words in front.
    QTest::newRow("ordinary text is not progress")
        << QByteArrayList{"Path = 5% off\nArchive size: 50%\r\n12 %\n"} << Percents{};
    // Without a backspace or line end the number might still be growing, so it is held back.
    QTest::newRow("unfinished fragment waits")
        << QByteArrayList{" 33%"} << Percents{};
}

void TestSevenZipProgress::reportsEachPercentOnce()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(Percents, expected);

    Percents seen;
    SevenZipProgress progress([&seen](quint64 percent) {
        seen.append(percent);
        return true;
    });
    for (const QByteArray &chunk : chunks)
        QVERIFY(progress.feed(chunk));
    QCOMPARE(seen, expected);
}

void TestSevenZipProgress::cancelStopsFurtherReports()
{
    Percents seen;
    SevenZipProgress progress([&seen](quint64 percent) {
        seen.append(percent);
        return percent < 40;
    });
    QVERIFY(progress.feed(" 20%\b\b\b\b"));
    // 40 is refused, so the 60 waiting in the same chunk is dropped. The next feed also returns
    // false without asking the callback again.
    QVERIFY(!progress.feed(" 40%\b\b\b\b 60%\b\b\b\b"));
    QVERIFY(!progress.feed(" 80%\b\b\b\b"));
    QCOMPARE(seen, (Percents{20, 40}));
}

void TestSevenZipProgress::withoutCallbackNeverCancels()
{
    SevenZipProgress progress({});
    QVERIFY(progress.feed(" 50%\b\b\b\b"));
}

void TestSevenZipProgress::finishReportsHundredOnce_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<Percents>("expected");
    QTest::addColumn<bool>("result");

    QTest::newRow("indicator stopped early") << QByteArray(" 37%\b\b\b\b") << true
                                             << Percents{37, 100} << true;
    QTest::newRow("nothing printed") << QByteArray() << true << Percents{100} << true;
    QTest::newRow("already at 100") << QByteArray("100%\b\b\b\b") << true << Percents{100}
                                    << true;
    QTest::newRow("refused at the end") << QByteArray(" 5%\n") << false << Percents{5} << false;
}

void TestSevenZipProgress::finishReportsHundredOnce()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, answer);
    QFETCH(Percents, expected);
    QFETCH(bool, result);

    Percents seen;
    SevenZipProgress progress([&](quint64 percent) {
        seen.append(percent);
        // Agrees to everything below 100; the answer column decides only the final report.
        return percent < 100 || answer;
    });
    progress.feed(stream);
    if (!answer)
        expected.append(100);
    QCOMPARE(progress.finish(), result);
    QCOMPARE(seen, expected);
    // The outcome sticks: after a refused finish, later input is refused too, while after an
    // accepted one it still returns true.
    QCOMPARE(progress.feed(" 7%\n"), result);
}

QTEST_GUILESS_MAIN(TestSevenZipProgress)
#include "tst_sevenzipprogress.moc"

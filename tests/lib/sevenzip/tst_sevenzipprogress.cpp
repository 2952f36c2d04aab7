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
};

void TestSevenZipProgress::reportsEachPercentOnce_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<Percents>("expected");

    const QByteArray erase("\b\b\b\b    \b\b\b\b");
    QTest::newRow("redrawn indicator")
        << QByteArrayList{"  0%" + erase + "  5% 1 + a.txt" + erase + " 42%" + erase}
        << Percents{0, 5, 42};
    QTest::newRow("fragment split across chunks")
        << QByteArrayList{"  1", "7%", erase} << Percents{17};
    QTest::newRow("repeated percent reported once")
        << QByteArrayList{" 10%" + erase + " 10% + b" + erase + " 11%\n"} << Percents{10, 11};
    QTest::newRow("capped at 100")
        << QByteArrayList{" 99%" + erase + "100%" + erase + "120%\n"} << Percents{99, 100};
    QTest::newRow("ordinary text is not progress")
        << QByteArrayList{"Path = 5% off\nArchive size: 50%\r\n12 %\n"} << Percents{};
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
    QVERIFY(!progress.feed(" 40%\b\b\b\b 60%\b\b\b\b"));
    QVERIFY(!progress.feed(" 80%\b\b\b\b"));
    QCOMPARE(seen, (Percents{20, 40}));
}

void TestSevenZipProgress::withoutCallbackNeverCancels()
{
    SevenZipProgress progress({});
    QVERIFY(progress.feed(" 50%\b\b\b\b"));
}

QTEST_GUILESS_MAIN(TestSevenZipProgress)
#include "tst_sevenzipprogress.moc"

/*
 * Feeds ClickTimeline hand-made clicks and checks the millisecond key each one is filed under, the
 * position stored with it and how long it stays available. Each click goes in through add(), which
 * returns its key, and is read back through clicksFor(), whose map is ordered by those keys. The
 * RecordingClock passed along is never started, so the results depend on the stamps and the start
 * time alone.
 */
#include "overlay/clicktimeline.h"
#include "session/timeline/recordingclock.h"

#include <QTest>

namespace {

constexpr qint64 start = 1767000000000; // wall clock of the timeline start

} // namespace

class TestClickTimeline : public QObject
{
    Q_OBJECT

private slots:
    void clicksArePlacedOnTheTimeline_data();
    void clicksArePlacedOnTheTimeline();
    void normalisedPositionNeedsBothInRange_data();
    void normalisedPositionNeedsBothInRange();
    void oldClicksAreForgotten();
};

void TestClickTimeline::clicksArePlacedOnTheTimeline_data()
{
    QTest::addColumn<QList<qint64>>("timestamps");
    QTest::addColumn<qint64>("startWallMs");
    QTest::addColumn<QList<qint64>>("keys");
    QTest::newRow("at its wall-clock time") << QList<qint64>{start + 1500} << start
                                            << QList<qint64>{1500};
    // Keys are unique, so a taken key moves a click on to the next free millisecond. The second
    // 1500 becomes 1501, which in turn pushes the click really stamped 1501 to 1502.
    QTest::newRow("same millisecond twice, both kept")
        << QList<qint64>{start + 1500, start + 1500, start + 1501} << start
        << QList<qint64>{1500, 1501, 1502};
    QTest::newRow("before the start") << QList<qint64>{start - 800} << start
                                      << QList<qint64>{0};
    // With neither a stamp nor a start time both clicks fall to 0, and the second is moved on to
    // 1.
    QTest::newRow("no time stamp, timeline not started")
        << QList<qint64>{0, 0} << qint64(0) << QList<qint64>{0, 1};
    QTest::newRow("time stamp before the timeline started")
        << QList<qint64>{start + 20} << qint64(0) << QList<qint64>{0};
}

void TestClickTimeline::clicksArePlacedOnTheTimeline()
{
    QFETCH(QList<qint64>, timestamps);
    QFETCH(qint64, startWallMs);
    QFETCH(QList<qint64>, keys);
    const RecordingClock clock; // never started
    ClickTimeline timeline;
    QList<qint64> placed;
    for (qint64 timestamp : timestamps)
        placed << timeline.add(10, 20, 0.5, 0.5, timestamp, startWallMs, clock);
    QCOMPARE(placed, keys);
    QCOMPARE(timeline.clicksFor(0).keys(), keys);
}

void TestClickTimeline::normalisedPositionNeedsBothInRange_data()
{
    QTest::addColumn<double>("nx");
    QTest::addColumn<double>("ny");
    QTest::addColumn<bool>("has");
    QTest::newRow("inside") << 0.25 << 0.75 << true;
    QTest::newRow("edges") << 0.0 << 1.0 << true;
    QTest::newRow("x outside") << 2.0 << 0.5 << false;
    // A position of -1 means unknown; the click is still stored with its global place.
    QTest::newRow("unknown") << -1.0 << -1.0 << false;
}

void TestClickTimeline::normalisedPositionNeedsBothInRange()
{
    QFETCH(double, nx);
    QFETCH(double, ny);
    QFETCH(bool, has);
    const RecordingClock clock;
    ClickTimeline timeline;
    const qint64 key = timeline.add(10, 20, nx, ny, start + 5, start, clock);
    const RecordedClick click = timeline.clicksFor(0).value(key);
    QCOMPARE(click.hasNormalised, has);
    QCOMPARE(click.global, QPointF(10, 20));
    QCOMPARE(click.normalised, has ? QPointF(nx, ny) : QPointF(0, 0));
}

void TestClickTimeline::oldClicksAreForgotten()
{
    const RecordingClock clock;
    ClickTimeline timeline;
    // Asking for time 5000 keeps clicks from 5000 - 2000 = 3000 on, that one included, so 2999
    // just misses. The click at 6000 stays although it is later than the time asked for.
    for (qint64 at : {1000, 2999, 3000, 6000})
        timeline.add(1, 1, -1, -1, start + at, start, clock);
    QCOMPARE(timeline.clicksFor(5000).keys(), QList<qint64>({3000, 6000}));
    // Asking for time 0 would list 1000 and 2999 again if the call before had merely filtered them
    // out.
    QCOMPARE(timeline.clicksFor(0).keys(), QList<qint64>({3000, 6000}));
}

QTEST_GUILESS_MAIN(TestClickTimeline)
#include "tst_clicktimeline.moc"

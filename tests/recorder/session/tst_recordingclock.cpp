/*
 * Drives a fresh RecordingClock through its start and stop calls and checks what it reports in
 * each state. runningElapsedMs gives -1 both before a start and after a stop, while elapsedMs
 * gives 0 before a start and holds a fixed value after a stop.
 */
#include "session/timeline/recordingclock.h"

#include <QTest>

// The clock's states; the durations themselves are measured by the program's tests.
class TestRecordingClock : public QObject
{
    Q_OBJECT

private slots:
    void notStartedReadsZero();
    void stopBeforeStartKeepsItStopped();
    void secondStopChangesNothing();
    void stoppedTimelineHoldsItsCutOff();
};

void TestRecordingClock::notStartedReadsZero()
{
    RecordingClock clock;
    QVERIFY(!clock.isStarted());
    QCOMPARE(clock.elapsedMs(), 0);
    QCOMPARE(clock.runningElapsedMs(), -1);
}

void TestRecordingClock::stopBeforeStartKeepsItStopped()
{
    RecordingClock clock;
    // The first stop request is accepted even with nothing running, and it makes the start that
    // follows fail.
    QVERIFY(clock.requestStop());
    QVERIFY(!clock.startUnlessStopped());
    QVERIFY(!clock.isStarted());
    QCOMPARE(clock.elapsedMs(), 0);
}

void TestRecordingClock::secondStopChangesNothing()
{
    RecordingClock clock;
    QVERIFY(clock.startUnlessStopped());
    QVERIFY(clock.requestStop());
    const qint64 cutOff = clock.elapsedMs();
    // The second request is refused, so the cut-off stays that of the first.
    QVERIFY(!clock.requestStop());
    QCOMPARE(clock.elapsedMs(), cutOff);
}

void TestRecordingClock::stoppedTimelineHoldsItsCutOff()
{
    RecordingClock clock;
    QVERIFY(clock.startUnlessStopped());
    QVERIFY(clock.runningElapsedMs() >= 0);
    clock.requestStop();
    QCOMPARE(clock.runningElapsedMs(), -1);
}

QTEST_GUILESS_MAIN(TestRecordingClock)
#include "tst_recordingclock.moc"

/*
 * Checks the life of a JsWaiter wait: start arms a time-out, and either end() or that time-out
 * closes the wait with one done signal. The ok flag tells the two apart, and consecutiveFailures
 * counts the failed waits since the last answer. Calls to end() with no wait running must have no
 * effect.
 */
#include "capture/jswaiter.h"

#include "logcapture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestJsWaiter : public QObject
{
    Q_OBJECT

private slots:
    void answeredWaitEndsOk();
    void timeOutFailsTheWaitOnce();
    void failuresCountUntilAnAnswer();
    void endWithoutWaitEmitsNothing();
    void startRestartsWithTheNewInterval();
    void cancellationEndsAsFailed();
};

void TestJsWaiter::answeredWaitEndsOk()
{
    JsWaiter waiter;
    QSignalSpy done(&waiter, &JsWaiter::done);
    waiter.start(5000);
    QVERIFY(waiter.isWaiting());
    // The timer fires while done.wait spins the event loop. The waiter as context keeps the lambda
    // from running after its destruction.
    QTimer::singleShot(20, &waiter, [&waiter] { waiter.end(); });
    QVERIFY(done.wait(2000));
    QVERIFY(waiter.ok);
    QVERIFY(!waiter.isWaiting());
    QCOMPARE(waiter.consecutiveFailures, 0);
    waiter.end();
    QCOMPARE(done.count(), 1);
}

void TestJsWaiter::timeOutFailsTheWaitOnce()
{
    LogCapture log;
    JsWaiter waiter;
    QSignalSpy done(&waiter, &JsWaiter::done);
    waiter.start(30);
    QVERIFY(done.wait(2000));
    QVERIFY(!waiter.ok);
    QCOMPARE(waiter.consecutiveFailures, 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("JsWaiter-timedout")).size(), 1);
    // A late answer after the time-out changes nothing.
    waiter.end();
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
    QCOMPARE(waiter.consecutiveFailures, 1);
}

void TestJsWaiter::failuresCountUntilAnAnswer()
{
    LogCapture log;
    JsWaiter waiter;
    QSignalSpy done(&waiter, &JsWaiter::done);
    waiter.start(20);
    QVERIFY(done.wait(2000));
    // The time-out left ok false, and start has to raise it again: end() takes a wait whose ok is
    // false as failed.
    waiter.start(5000);
    waiter.end();
    // No event loop runs after end(), so the second signal must have been sent from within it.
    QCOMPARE(done.count(), 2);
    QVERIFY(waiter.ok);
    QCOMPARE(waiter.consecutiveFailures, 0);
    const QStringList failures = log.messagesContaining(QStringLiteral("JsWaiter::Failed consecutive"));
    QCOMPARE(failures.size(), 1);
    // The line carries the count, 1 from the time-out; the answered wait adds no such line.
    QVERIFY(failures.first().endsWith(QStringLiteral(" 1")));
}

void TestJsWaiter::endWithoutWaitEmitsNothing()
{
    JsWaiter waiter;
    QSignalSpy done(&waiter, &JsWaiter::done);
    waiter.end();
    waiter.ok = false;
    waiter.end();
    QCOMPARE(done.count(), 0);
    QCOMPARE(waiter.consecutiveFailures, 0);
}

void TestJsWaiter::startRestartsWithTheNewInterval()
{
    JsWaiter waiter;
    QSignalSpy done(&waiter, &JsWaiter::done);
    QElapsedTimer clock;
    clock.start();
    waiter.start(60000);
    // Replaces the 60000 ms bound, so the wait ends after about 40 ms and with a single signal.
    waiter.start(40);
    QVERIFY(done.wait(5000));
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(done.count(), 1);
    QVERIFY(!waiter.ok);
}

void TestJsWaiter::cancellationEndsAsFailed()
{
    JsWaiter waiter;
    QSignalSpy done(&waiter, &JsWaiter::done);
    waiter.start(60000);
    // Cancelling takes this order: ok is lowered first, then end() reads it and counts a failure.
    waiter.ok = false;
    waiter.end();
    QCOMPARE(done.count(), 1);
    QCOMPARE(waiter.consecutiveFailures, 1);
    // The time-out of the cancelled wait never fires.
    QTest::qWait(100);
    QCOMPARE(done.count(), 1);
}

QTEST_GUILESS_MAIN(TestJsWaiter)
#include "tst_jswaiter.moc"

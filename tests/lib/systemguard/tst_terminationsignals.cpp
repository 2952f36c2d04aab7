#include "systemguard/terminationsignals.h"

#include "signalwait.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

namespace {

constexpr int waitMs = 15000;

// The handler the signal has now.
void *currentHandler(int signalNumber)
{
    struct sigaction action{};
    ::sigaction(signalNumber, nullptr, &action);
    return reinterpret_cast<void *>(action.sa_handler);
}

} // namespace

// The watcher in this process, with signals it raises itself: only the first
// signal is ever raised here, as a second one ends the process (the program's
// own test sends it).
class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalWaitsForDelivery_data();
    void signalWaitsForDelivery();
    void secondWatcherWatchesNothing();
};

void tst_TerminationSignals::signalWaitsForDelivery_data()
{
    QTest::addColumn<int>("signalNumber");
    // Delivery started and held again before the signal.
    QTest::addColumn<bool>("heldAgain");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGTERM, delivery held again") << SIGTERM << true;
}

// A signal raised before delivery starts, or while it is held, is reported
// once it has started, on the event loop; the handlers found before come back
// with the watcher's end.
void tst_TerminationSignals::signalWaitsForDelivery()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, heldAgain);
    void *const before = currentHandler(signalNumber);
    {
        TerminationSignals watcher;
        QVERIFY(watcher.isWatching());
        QVERIFY(currentHandler(signalNumber) != before);
        QSignalSpy requested(&watcher, &TerminationSignals::requested);
        if (heldAgain) {
            watcher.startDelivery();
            watcher.holdDelivery();
        }
        QCOMPARE(::raise(signalNumber), 0);
        QCoreApplication::processEvents();
        QCOMPARE(requested.size(), 0);
        watcher.startDelivery();
        QVERIFY(SignalWait::until(
            &watcher, &TerminationSignals::requested, [&] { return requested.size() > 0; },
            waitMs));
        QCOMPARE(requested.constFirst().constFirst().toInt(), signalNumber);
    }
    QCOMPARE(currentHandler(signalNumber), before);
}

// The process has one pipe for the handler: a second watcher sets nothing and
// leaves the first one's handlers in place.
void tst_TerminationSignals::secondWatcherWatchesNothing()
{
    TerminationSignals first;
    QVERIFY(first.isWatching());
    void *const handler = currentHandler(SIGTERM);
    {
        TerminationSignals second;
        QVERIFY(!second.isWatching());
    }
    QCOMPARE(currentHandler(SIGTERM), handler);
    QVERIFY(first.isWatching());
}

QTEST_GUILESS_MAIN(tst_TerminationSignals)
#include "tst_terminationsignals.moc"

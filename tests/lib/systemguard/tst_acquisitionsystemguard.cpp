#include "systemguard/acquisitionsystemguard.h"

#include "login1standin.h"
#include "privatebus.h"

#include "logcapture.h"
#include "signalwait.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

constexpr int waitMs = 15000;
const QString reasonText = QStringLiteral("An acquisition is in progress.");
const QString shutdown = QStringLiteral("shutdown");
// One lock covers both kinds, written as logind's colon-separated list, so it counts as one and is
// looked up by the whole text.
const QString sleep = QStringLiteral("sleep:idle");

} // namespace

// The guard with its real Linux layer against a private bus: a logind stand-in
// of the test's own hands out the locks and sends the shutdown and sleep signals.
class tst_AcquisitionSystemGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enableHoldsBothLocksWithTheReason();
    void enableBeforeWindowTakesTheShutdownLockOnBinding();
    void windowWithoutNativeWindowWaitsForItsSurface();
    void disableAndDestructionReleaseEverything();
    void rebindingMovesTheShutdownLock();
    void destroyedWindowLeavesNoLock();
    void shutdownSignalsAreLoggedOnlyWhileArmed();
    void resumeRenewsTheSleepLock();
    void withoutLogindOneLineSaysSo_data();
    void withoutLogindOneLineSaysSo();

private:
    bool waitForLocks(const QString &what, int held);
    std::unique_ptr<AcquisitionSystemGuard> makeGuard() const;

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<Login1StandIn> m_logind;
};

void tst_AcquisitionSystemGuard::init()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->start(), qPrintable(m_bus->errorText()));
    m_logind = std::make_unique<Login1StandIn>(m_bus->address());
    QVERIFY(m_logind->isRegistered());
}

void tst_AcquisitionSystemGuard::cleanup()
{
    m_logind.reset();
    m_bus.reset();
}

bool tst_AcquisitionSystemGuard::waitForLocks(const QString &what, int held)
{
    // Waits for the exact count, so held = 0 waits for a release. A release is noticed at the
    // pipe's end in another thread, so a plain check right after the guard's call could come too
    // early.
    return SignalWait::until(
        m_logind->manager(), &Login1Manager::locksChanged,
        [this, what, held] { return m_logind->heldLocks(what) == held; }, waitMs);
}

std::unique_ptr<AcquisitionSystemGuard> tst_AcquisitionSystemGuard::makeGuard() const
{
    return std::make_unique<AcquisitionSystemGuard>(
        AcquisitionSystemGuard::nativeApi(m_bus->address()));
}

void tst_AcquisitionSystemGuard::enableHoldsBothLocksWithTheReason()
{
    const auto guard = makeGuard();
    QWindow window;
    window.create();
    guard->setWindow(&window);
    QCOMPARE(m_logind->locks().size(), 0); // nothing while unarmed

    LogCapture log;
    guard->enable(reasonText);
    guard->enable(QStringLiteral("a second call changes nothing"));
    QVERIFY(waitForLocks(shutdown, 1));
    QVERIFY(waitForLocks(sleep, 1));
    const QList<Login1Lock> locks = m_logind->locks();
    // Released locks would count here too, so 2 also shows that the second enable() took none and
    // gave none back.
    QCOMPARE(locks.size(), 2);
    for (const Login1Lock &lock : locks) {
        QCOMPARE(lock.why, reasonText);
        QCOMPARE(lock.mode, QStringLiteral("block"));
        QCOMPARE(lock.who, QCoreApplication::applicationName());
    }
    QCOMPARE(log.messagesContaining(QStringLiteral("Acquisition system guard enabled; shutdown "
                                                   "reason registered: true idle sleep request: "
                                                   "true"))
                 .size(),
             1);
}

void tst_AcquisitionSystemGuard::enableBeforeWindowTakesTheShutdownLockOnBinding()
{
    const auto guard = makeGuard();
    LogCapture log;
    guard->enable(reasonText);
    QVERIFY(waitForLocks(sleep, 1));
    // Without a window there is nothing to tie the shutdown lock to; the guard is armed with the
    // sleep lock alone, and the log line says so.
    QCOMPARE(m_logind->heldLocks(shutdown), 0);
    QCOMPARE(log.messagesContaining(QStringLiteral("shutdown reason registered: false idle "
                                                   "sleep request: true"))
                 .size(),
             1);

    QWindow window;
    window.create();
    // Binding a window to an armed guard takes the missing lock without another enable().
    guard->setWindow(&window);
    QVERIFY(waitForLocks(shutdown, 1));
}

void tst_AcquisitionSystemGuard::windowWithoutNativeWindowWaitsForItsSurface()
{
    const auto guard = makeGuard();
    QWindow window;
    // A QWindow has no native window before create(), so binding it is not yet enough for the
    // shutdown lock.
    guard->setWindow(&window);
    guard->enable(reasonText);
    QVERIFY(waitForLocks(sleep, 1));
    QCOMPARE(m_logind->heldLocks(shutdown), 0);

    window.create();
    QVERIFY(waitForLocks(shutdown, 1));
    // The native window goes and comes back: the lock follows it.
    window.destroy();
    QVERIFY(waitForLocks(shutdown, 0));
    window.create();
    QVERIFY(waitForLocks(shutdown, 1));
    // One sleep lock and two shutdown locks, one for each create(); the first shutdown lock is
    // still listed as released.
    QCOMPARE(m_logind->locks().size(), 3);
}

void tst_AcquisitionSystemGuard::disableAndDestructionReleaseEverything()
{
    auto guard = makeGuard();
    QWindow window;
    window.create();
    guard->setWindow(&window);
    guard->enable(reasonText);
    QVERIFY(waitForLocks(shutdown, 1));
    QVERIFY(waitForLocks(sleep, 1));

    // The capture starts after arming, so it holds just what the two disable() calls log: one
    // line, as the second finds the guard unarmed.
    LogCapture log;
    guard->disable();
    guard->disable();
    QVERIFY(waitForLocks(shutdown, 0));
    QVERIFY(waitForLocks(sleep, 0));
    QCOMPARE(log.messagesContaining(QStringLiteral("Acquisition system guard disabled")).size(), 1);
    QVERIFY(!guard->isArmed());

    // Armed again for the next acquisition, then destroyed while armed.
    guard->enable(reasonText);
    QVERIFY(waitForLocks(shutdown, 1));
    QVERIFY(waitForLocks(sleep, 1));
    // Destroying an armed guard has to release what disable() would; no disable() comes before it
    // here.
    guard.reset();
    QVERIFY(waitForLocks(shutdown, 0));
    QVERIFY(waitForLocks(sleep, 0));
}

void tst_AcquisitionSystemGuard::rebindingMovesTheShutdownLock()
{
    const auto guard = makeGuard();
    QWindow first;
    QWindow second;
    first.create();
    second.create();
    guard->setWindow(&first);
    guard->enable(reasonText);
    QVERIFY(waitForLocks(shutdown, 1));

    guard->setWindow(&first); // the window already held: nothing happens
    guard->setWindow(&second);
    // Counting held shutdown locks would not show the move, as the count is 1 before and after it.
    // The list does: entry 0 is the first window's lock, now released, and entry 2 the second
    // window's, still held. A lock taken for the repeated binding would make the size 4.
    QVERIFY(SignalWait::until(
        m_logind->manager(), &Login1Manager::locksChanged, [this] {
            const QList<Login1Lock> locks = m_logind->locks();
            return locks.size() == 3 && locks.at(0).released && !locks.at(2).released;
        },
        waitMs));
    QCOMPARE(m_logind->locks().at(2).what, shutdown);
    QCOMPARE(m_logind->heldLocks(shutdown), 1);

    // Not a window: the guard holds none and keeps no lock.
    QObject notAWindow;
    // Has to be set before the call that warns; the test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a window"));
    guard->setWindow(&notAWindow);
    QVERIFY(waitForLocks(shutdown, 0));
}

void tst_AcquisitionSystemGuard::destroyedWindowLeavesNoLock()
{
    const auto guard = makeGuard();
    auto window = std::make_unique<QWindow>();
    window->create();
    guard->setWindow(window.get());
    guard->enable(reasonText);
    QVERIFY(waitForLocks(shutdown, 1));

    // The guard is not told beforehand: it has to notice the window's end itself. It stays armed,
    // so the sleep lock remains.
    window.reset();
    QVERIFY(waitForLocks(shutdown, 0));
    QVERIFY(waitForLocks(sleep, 1));
    // A new window is bound as if none had been.
    QWindow next;
    next.create();
    guard->setWindow(&next);
    QVERIFY(waitForLocks(shutdown, 1));
}

void tst_AcquisitionSystemGuard::shutdownSignalsAreLoggedOnlyWhileArmed()
{
    // Two guards on the bus, one armed: each signal is logged once, by the armed one.
    const auto armed = makeGuard();
    const auto unarmed = makeGuard();
    const QString requested = QStringLiteral("Session end requested during acquisition; action: "
                                             "shutdown_restart_or_close forced: true blocked: "
                                             "false");
    const QString cancelled = QStringLiteral("Session end result during acquisition: cancelled; "
                                             "acquisition continues");
    // No window is bound: logging these signals does not depend on the shutdown lock.
    armed->enable(reasonText);
    LogCapture log;
    // qWaitFor keeps this thread's events running, through which the bus signals reach the guards.
    const auto waitForLine = [&log](const QString &line) {
        return QTest::qWaitFor([&] { return !log.messagesContaining(line).isEmpty(); }, waitMs);
    };

    m_logind->sendSignal(QStringLiteral("PrepareForShutdown"), true);
    QVERIFY(waitForLine(requested));
    QVERIFY(armed->isArmed()); // a forced shutdown is let through; the guard stays
    m_logind->sendSignal(QStringLiteral("PrepareForShutdown"), false);
    QVERIFY(waitForLine(cancelled));
    // A count of 2 would mean that the unarmed guard had logged the signal as well.
    QCOMPARE(log.messagesContaining(requested).size(), 1);
    QCOMPARE(log.messagesContaining(cancelled).size(), 1);
}

void tst_AcquisitionSystemGuard::resumeRenewsTheSleepLock()
{
    const auto guard = makeGuard();
    guard->enable(reasonText);
    QVERIFY(waitForLocks(sleep, 1));

    m_logind->sendSignal(QStringLiteral("PrepareForSleep"), true); // going to sleep: nothing
    m_logind->sendSignal(QStringLiteral("PrepareForSleep"), false);
    // The size tells the two signals apart: one lock from enable() and one from the resume make 2.
    // Had the first signal taken a lock too, there would be 3 and the wait would run out.
    QVERIFY(SignalWait::until(
        m_logind->manager(), &Login1Manager::locksChanged, [this] {
            const QList<Login1Lock> locks = m_logind->locks();
            return locks.size() == 2 && locks.at(0).released && !locks.at(1).released;
        },
        waitMs));
    QCOMPARE(m_logind->heldLocks(sleep), 1);
}

void tst_AcquisitionSystemGuard::withoutLogindOneLineSaysSo_data()
{
    QTest::addColumn<bool>("busRuns");
    QTest::newRow("bus without logind") << true;
    QTest::newRow("no bus at the address") << false;
}

void tst_AcquisitionSystemGuard::withoutLogindOneLineSaysSo()
{
    QFETCH(bool, busRuns);
    // Takes logind off the bus but leaves the bus running, which is what the first row needs; the
    // second row uses an address without a socket.
    m_logind.reset();
    const QString address = busRuns ? m_bus->address()
                                    : QStringLiteral("unix:path=") + QDir::tempPath()
                                          + QStringLiteral("/no-such-bus-socket");
    AcquisitionSystemGuard guard(AcquisitionSystemGuard::nativeApi(address));
    QWindow window;
    window.create();
    // With a native window bound, the missing shutdown lock can be put down to the missing logind;
    // without a window it would be reported as false anyway.
    guard.setWindow(&window);

    LogCapture log;
    guard.enable(reasonText);
    // Arming succeeds even if neither lock could be had.
    QVERIFY(guard.isArmed());
    QCOMPARE(log.messagesContaining(QStringLiteral("shutdown reason registered: false idle "
                                                   "sleep request: false"))
                 .size(),
             1);
    const QString absence = busRuns ? QStringLiteral("logind is not available")
                                    : QStringLiteral("No message bus with logind");
    // The capture began after the window was bound, so both lines come from the single enable().
    QCOMPARE(log.messagesContaining(absence).size(), 2);
    guard.disable();
}

// QWindow needs a QGuiApplication, which the guiless main would not create.
QTEST_MAIN(tst_AcquisitionSystemGuard)
#include "tst_acquisitionsystemguard.moc"

/*
 * Takes a BrowserRun through its stages by direct calls and through its local start-up channel,
 * without starting a browser. A launch begins, accepts a READY, may start a capture and ends; a
 * change the current stage does not allow returns false, logs a critical message and leaves the
 * stage as it was. The channel cases call listen first, which fills the environment that Client
 * reads the server name from. READY and RECORDING then come back as signals, while results of the
 * direct calls can be checked at once.
 */
#include "controller/browserrun.h"

#include "session/localchannelname.h"

#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// The stages of a browser launch: an exit during the capture's start waits
// for it and is handed on once, a READY counts only for the launch it came
// in for, and the channel takes what the stage allows and nothing else.
class TestBrowserRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exitDuringCaptureWaitsForIt();
    void exitBeforeReadyEndsTheLaunch();
    void refusedChanges_data();
    void refusedChanges();
    void readyOfAnEarlierLaunchIsNotCurrent();
    void channelAfterReady_data();
    void channelAfterReady();
};

namespace {

using Step = std::function<bool(BrowserRun &)>;

// A message is one word, here followed by a JSON object, and ends with a newline. The run reports
// the two values joined, ciso2 first, as the third argument of readyReceived.
const QByteArray Ready = R"(READY {"ip":"203.0.113.9","ciso2":"NL"})"
                         "\n";

// The plain functions from here on give each stage change the same signature, so that a data row
// can list them as steps.
bool launchAcquisition(BrowserRun &run)
{
    return run.begin(false);
}

bool launchReview(BrowserRun &run)
{
    return run.begin(true);
}

bool acceptReady(BrowserRun &run)
{
    return run.acceptReady();
}

bool startCapture(BrowserRun &run)
{
    return run.startCapture();
}

bool cancel(BrowserRun &run)
{
    return run.cancel();
}

bool waitForWindow(BrowserRun &run)
{
    return run.waitForWindow();
}

bool end(BrowserRun &run)
{
    return run.end();
}

// Has to be called right before the refused change. It covers a single message, and QTest fails
// the case if that message does not come, so the refusal must also be logged.
void expectRefusal()
{
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("refused change of stage"));
}

// The browser's side of one message on the launch's channel.
class Client
{
public:
    // The environment must be the one listen has filled; without that entry there is no server
    // name to connect to.
    explicit Client(const QProcessEnvironment &environment)
    {
        m_socket.connectToServer(LocalChannelName::resolve(
            environment.value(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"))));
    }

    // False when connecting or writing does not finish within 5 seconds. True only means that the
    // bytes were written, not that the run has read them, so callers go on to wait for a signal.
    bool send(const QByteArray &message)
    {
        if (!m_socket.waitForConnected(5000))
            return false;
        m_socket.write(message);
        return m_socket.waitForBytesWritten(5000);
    }

    QLocalSocket &socket() { return m_socket; }

private:
    QLocalSocket m_socket;
};

} // namespace

// Test data columns pass through QVariant, which needs the step types declared, and the macro has
// to stand outside the namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

void TestBrowserRun::initTestCase()
{
    // QSignalSpy keeps arguments as QVariant, so a socket pointer in a signal must be a registered
    // type before a spy is made.
    qRegisterMetaType<QLocalSocket *>();
}

void TestBrowserRun::exitDuringCaptureWaitsForIt()
{
    BrowserRun run;
    QSignalSpy released(&run, &BrowserRun::heldExitReleased);
    QVERIFY(run.begin(false));
    QVERIFY(run.acceptReady());
    QVERIFY(run.startCapture());
    // True means that the run keeps the exit, so the caller must not handle it yet. Code 3 and the
    // crash status have to come out unchanged later.
    QVERIFY(run.holdExit(3, QProcess::CrashExit));
    QCOMPARE(run.stage(), BrowserRun::Stage::ExitHeld);
    // Nothing else begins while the capture starts, the held exit included.
    QVERIFY(run.captureStarting());
    QCOMPARE(released.count(), 0);

    // The end of the capture's start releases the exit within the call itself, so the count can be
    // checked without an event loop.
    QVERIFY(run.captureStarted());
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.at(0).at(0).toInt(), 3);
    QCOMPARE(released.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    QVERIFY(run.readyAccepted());
    QVERIFY(!run.captureStarting());
    // Handed on once: a second end of the capture's start is refused.
    expectRefusal();
    QVERIFY(!run.captureStarted());
    QCOMPARE(released.count(), 1);
}

void TestBrowserRun::exitBeforeReadyEndsTheLaunch()
{
    BrowserRun run;
    QSignalSpy released(&run, &BrowserRun::heldExitReleased);
    QVERIFY(run.begin(false));
    // No capture is starting, so the exit is not kept: the caller handles it at once and ends the
    // launch.
    QVERIFY(!run.holdExit(0, QProcess::NormalExit));
    QVERIFY(run.end());
    // A READY that comes after the exit was handled makes no acquisition.
    expectRefusal();
    QVERIFY(!run.acceptReady());
    QCOMPARE(run.stage(), BrowserRun::Stage::Ended);
    QVERIFY(!run.readyAccepted());
    QCOMPARE(released.count(), 0);
}

void TestBrowserRun::refusedChanges_data()
{
    // The steps in before must all succeed, change must be refused, and stays is the stage they
    // led to.
    QTest::addColumn<QList<Step>>("before");
    QTest::addColumn<Step>("change");
    QTest::addColumn<BrowserRun::Stage>("stays");

    using S = BrowserRun::Stage;
    QTest::newRow("READY of a review")
        << QList<Step>{launchReview} << Step(acceptReady) << S::Reviewing;
    QTest::newRow("READY after the start-up was cancelled")
        << QList<Step>{launchAcquisition, cancel} << Step(acceptReady) << S::Cancelled;
    QTest::newRow("second READY") << QList<Step>{launchAcquisition, acceptReady}
                                  << Step(acceptReady) << S::Running;
    QTest::newRow("capture before READY")
        << QList<Step>{launchAcquisition} << Step(startCapture) << S::AwaitingReady;
    QTest::newRow("launch while the capture starts")
        << QList<Step>{launchAcquisition, acceptReady, startCapture} << Step(launchAcquisition)
        << S::StartingCapture;
    QTest::newRow("end while the capture starts")
        << QList<Step>{launchAcquisition, acceptReady, startCapture} << Step(end)
        << S::StartingCapture;
    // Waiting for the window comes before a launch, so this row has no begin among its steps.
    QTest::newRow("launch while the capture window is awaited")
        << QList<Step>{waitForWindow} << Step(launchAcquisition) << S::WindowWait;
    QTest::newRow("end of a cancelled start-up")
        << QList<Step>{launchAcquisition, cancel} << Step(end) << S::Cancelled;
}

void TestBrowserRun::refusedChanges()
{
    QFETCH(QList<Step>, before);
    QFETCH(Step, change);
    QFETCH(BrowserRun::Stage, stays);

    BrowserRun run;
    for (const Step &step : before)
        QVERIFY(step(run));
    // Expected only after the preparing steps, which must not be refused themselves.
    expectRefusal();
    QVERIFY(!change(run));
    QCOMPARE(run.stage(), stays);
}

void TestBrowserRun::readyOfAnEarlierLaunchIsNotCurrent()
{
    BrowserRun run;
    QSignalSpy ready(&run, &BrowserRun::readyReceived);
    QVERIFY(run.begin(false));
    QProcessEnvironment environment;
    QVERIFY(run.listen(environment, [] { return false; }));
    Client client(environment);
    QVERIFY(client.send(Ready));
    QVERIFY(ready.wait(10000));
    // The first argument identifies the launch the message came in for. Whoever answers later
    // compares it through isCurrent, because the run may have moved on.
    const qint64 launch = ready.at(0).at(0).toLongLong();
    QVERIFY(run.isCurrent(launch));
    QCOMPARE(ready.at(0).at(2).toString(), QStringLiteral("NL : 203.0.113.9"));

    // The browser ended and another launch began before the READY was answered.
    QVERIFY(run.end());
    // The second begin gives the run a new identity, so the late answer cannot be taken for this
    // launch although both await a READY.
    QVERIFY(run.begin(false));
    QVERIFY(!run.isCurrent(launch));
}

void TestBrowserRun::channelAfterReady_data()
{
    QTest::addColumn<bool>("screen");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("recordingTaken");

    // Both conditions are needed: a screen launch that goes on gets its RECORDING through, while a
    // web launch or an ended one has the connection dropped.
    QTest::newRow("screen launch") << true << false << true;
    QTest::newRow("web launch") << false << false << false;
    QTest::newRow("screen launch whose browser ended") << true << true << false;
}

// After READY only a screen launch's RECORDING is taken, and only while its
// browser has not ended.
void TestBrowserRun::channelAfterReady()
{
    QFETCH(bool, screen);
    QFETCH(bool, ended);
    QFETCH(bool, recordingTaken);

    BrowserRun run;
    QSignalSpy ready(&run, &BrowserRun::readyReceived);
    QSignalSpy recording(&run, &BrowserRun::recordingReceived);
    QVERIFY(run.begin(false));
    QProcessEnvironment environment;
    QVERIFY(run.listen(environment, [screen] { return screen; }));
    Client first(environment);
    QVERIFY(first.send(Ready));
    QVERIFY(ready.wait(10000));
    QVERIFY(run.acceptReady());
    run.markChannelReady();
    if (ended)
        QVERIFY(run.end());

    Client second(environment);
    // Watched before the message is sent, so a quick drop is not missed.
    QSignalSpy dropped(&second.socket(), &QLocalSocket::disconnected);
    QVERIFY(second.send("RECORDING\n"));
    if (recordingTaken) {
        QVERIFY(recording.wait(10000));
    } else {
        // The drop is the sign that the message was dealt with; only then does a count of 0 for
        // RECORDING mean anything.
        QVERIFY(dropped.wait(10000));
        QCOMPARE(recording.count(), 0);
    }
    // Still the one from the first client: the second message did not count as another READY.
    QCOMPARE(ready.count(), 1);
}

QTEST_GUILESS_MAIN(TestBrowserRun)
#include "tst_browserrun.moc"

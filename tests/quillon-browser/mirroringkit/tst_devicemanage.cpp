/*
 * Drives the mirroring layer from connection to disconnection and compares two views of it: the
 * signals, frames and files it gives on this side, and the pushes, server starts, shell commands
 * and control messages that the fake device noted on the other. A test makes its own fake, takes
 * the connection parameters from it, changes what it is about and connects, either through
 * connectAndWait() or with a slot on deviceConnected that registers observers before frames come.
 * Waits watch a signal or a condition under one common time limit. The adb server and the
 * temporary folder are shared by the tests, so file names in that folder must differ from test to
 * test.
 */
#include "mirroringkit/devicemanage.h"
#include "mirroringkit/deviceobserver.h"
#include "mirroringkit/idevice.h"

#include "adbserver.h"
#include "colourbandstream.h"
#include "logcapture.h"
#include "mirroredfakedevice.h"
#include "recordedvideo.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

using qsc::DeviceManage;
using qsc::DeviceParams;
using qsc::IDevice;
using qsc::IDeviceManage;

using ParamsChange = std::function<void(DeviceParams &)>;
// Lets a table row carry the edit itself. The record it edits comes from the fake, which exists
// only once the test function runs, so a row cannot hold finished parameters.
Q_DECLARE_METATYPE(ParamsChange)

namespace {

// The upper limit of one wait, not a delay: a wait returns as soon as its signal comes, so a large
// value costs time only in a failing test.
constexpr int TimeoutMs = 30000;
// Per channel. Video coding and the conversion to RGB both round, so colours need not come back
// exactly.
constexpr int ColourTolerance = 3;
// Both sides are even, so the chroma planes are exactly half as large, 80 x 48. Eight bands across
// 160 pixels are 20 pixels wide each, which leaves 10 pixels between a sampled centre and the next
// colour.
const QSize VideoSize(160, 96);
// The shown screen is twice the frame: positions halve on the way.
const QSize ShowSize(320, 192);

// Names for the inputs, so that a table row can hold one as plain data; send() builds the event
// and makes the call.
enum class Input { LeftPress, LeftRelease, MoveHeld, MoveFree, WheelUp, KeyShiftA, KeyReturnUp,
                   RightPress, Home, Back, BackOrScreenOnDown };

// The events are locals and end with the call, so the device has to take what it needs from them
// before it returns.
void send(IDevice &device, Input input)
{
    // The two coordinates differ, so swapped axes would show in the bytes: 40 becomes 20 and 80
    // becomes 40.
    const QPointF at(40, 80);
    switch (input) {
    case Input::LeftPress: {
        // The two button arguments are the button that changed and the buttons held afterwards.
        // For a press both are the left one, which gives the message its last two fields, 1 and 1.
        const QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                                Qt::NoModifier);
        return device.mouseEvent(&event, VideoSize, ShowSize);
    }
    case Input::LeftRelease: {
        // After the release no button is held, so the last two fields become 1 and 0.
        const QMouseEvent event(QEvent::MouseButtonRelease, at, at, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
        return device.mouseEvent(&event, VideoSize, ShowSize);
    }
    case Input::MoveHeld:
    case Input::MoveFree: {
        // A move has no button that changed; the held buttons alone tell a drag, which is sent,
        // from a free move, which sends nothing.
        const Qt::MouseButtons held = input == Input::MoveHeld ? Qt::LeftButton : Qt::NoButton;
        const QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, held, Qt::NoModifier);
        return device.mouseEvent(&event, VideoSize, ShowSize);
    }
    case Input::RightPress: {
        const QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::RightButton,
                                Qt::RightButton, Qt::NoModifier);
        return device.mouseEvent(&event, VideoSize, ShowSize);
    }
    case Input::WheelUp: {
        // Qt counts the wheel's angle in eighths of a degree: 120 is 15 degrees, one notch of a
        // common mouse. The pixel delta stays empty, so the angle is all the layer has to go by.
        const QWheelEvent event(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                Qt::NoScrollPhase, false);
        return device.wheelEvent(&event, VideoSize, ShowSize);
    }
    case Input::KeyShiftA: {
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
        return device.keyEvent(&event, VideoSize, ShowSize);
    }
    case Input::KeyReturnUp: {
        const QKeyEvent event(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        return device.keyEvent(&event, VideoSize, ShowSize);
    }
    case Input::Home:
        return device.goHome();
    case Input::Back:
        return device.goBack();
    // The argument says whether the button goes down: true gives the bytes 04 00, false 04 01. The
    // test sends the second form itself as its end mark, so this input must stay the pressed one.
    case Input::BackOrScreenOnDown:
        return device.backOrScreenOn(true);
    }
}

QList<QByteArray> hex(const QList<QByteArray> &messages)
{
    QList<QByteArray> bytes;
    for (const QByteArray &message : messages)
        bytes.append(QByteArray::fromHex(message));
    return bytes;
}

// The file's digest as sha256sum prints it.
QString sha256(const QString &path)
{
    return toolDigest(QStringLiteral("sha256sum"), {}, path);
}

// The limit itself still passes: 100 against 103 is near, 100 against 104 is not.
bool near(int actual, int expected)
{
    return std::abs(actual - expected) <= ColourTolerance;
}

// Samples the band centres of each frame during the call, the only time its
// planes are valid.
class BandObserver : public QObject, public qsc::DeviceObserver
{
    Q_OBJECT

public:
    // Reads one pixel per band in the middle row. For 160 x 96 the row is 48 and the columns are
    // 10, 30 and so on up to 150. The divisor 16 is twice the eight bands and has to change with
    // their number.
    void onFrame(int width, int height, uint8_t *dataY, uint8_t *dataU, uint8_t *dataV,
                 int linesizeY, int linesizeU, int linesizeV) override
    {
        // Once false it stays false, so a single frame on a wrong thread is still seen after later
        // good ones. thread() is the thread the observer was made on, here the one that runs the
        // tests.
        onGuiThread = onGuiThread && QThread::currentThread() == thread();
        size = QSize(width, height);
        // Keeps the bands of the latest frame alone; without this the indexes would go on pointing
        // at the first frame's values.
        bands.clear();
        const int y = height / 2;
        for (int band = 0; band < ColourBandStream::BandCount; ++band) {
            const int x = (2 * band + 1) * width / 16;
            // The chroma planes have half the width and height, so luma column 10 in row 48 is
            // chroma column 5 in row 24. Rows are found by line size, not by width, because a
            // decoder may pad its lines. The halving comes before the multiplication, to land on
            // the start of a row.
            bands.append({dataY[y * linesizeY + x], dataU[y / 2 * linesizeU + x / 2],
                          dataV[y / 2 * linesizeV + x / 2]});
        }
        // The order matters to the tests: samples and count are set before duringCall runs, and
        // frameSeen comes last, so whoever waits for the signal finds all of it done.
        ++frames;
        if (duringCall)
            duringCall();
        emit frameSeen();
    }

    int frames = 0;
    // True before the first frame too, so it proves something only after frameSeen.
    bool onGuiThread = true;
    QSize size;
    // Left to right, each as Y, U, V.
    QList<std::array<int, 3>> bands;
    // Optional. It runs inside onFrame, while the device is still handing out the same frame, and
    // again for later frames, so it has to bear being repeated.
    std::function<void()> duringCall;

signals:
    void frameSeen();
};

// Counts its frames; its table of virtual functions comes first in the object,
// where a freed object's memory is reused at once.
class CountingObserver : public qsc::DeviceObserver
{
public:
    void onFrame(int, int, uint8_t *, uint8_t *, uint8_t *, int, int, int) override { ++frames; }

    int frames = 0;
};

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which must be
// done at global scope; the enum is still visible here.
Q_DECLARE_METATYPE(Input)

// The layer through the real adb against the fake device, with a server of the
// test's own: the server's command line, both tunnels, frames, input, the
// device's end, recordings and screenshots.
class TestDeviceManage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these two by their names, before the first test and after the last one. If the
    // first fails, no test function runs.
    void initTestCase();
    void cleanupTestCase();

    // Qt Test pairs a table with its test by name: the slot with _data at its end runs first, then
    // the test runs once per row. Renaming one of the two alone parts them.
    void serverCommandLine_data();
    void serverCommandLine();
    void tunnels_data();
    void tunnels();
    void otherServerVersionIsRefused();
    void malformedShellValuesAreRefused_data();
    void malformedShellValuesAreRefused();
    void framesReachTheObserversOnTheGuiThread();
    void destroyedObserverIsCalledNoMore();
    void controlMessagesArriveByteExact_data();
    void controlMessagesArriveByteExact();
    void deviceLeavingGivesDeviceDisconnected();
    void recordingHoldsTheDevicesPackets_data();
    void recordingHoldsTheDevicesPackets();
    void reconnectKeepsTheFirstRecording();
    void screenshotOfTheLastFrame();
    void fileRequestsRunOneAfterTheOther();

private:
    std::unique_ptr<MirroredFakeDevice> fakeDevice();
    // The arguments of deviceConnected once it came; empty when it did not.
    QList<QVariant> connectAndWait(DeviceManage &manage, const DeviceParams &params);
    // videos is the number of videos the fake has sent over its whole life, not on this
    // connection; a test that connects twice has to raise it.
    bool waitForVideoAndLeave(DeviceManage &manage, MirroredFakeDevice &fake, int videos = 1);

    // Started in initTestCase() and stopped with a check in cleanupTestCase(); each fake is made
    // on it.
    std::unique_ptr<AdbServer> m_adb;
    // Removed with its contents when the test object goes. What has to outlast the run is written
    // elsewhere.
    QTemporaryDir m_folder;
};

void TestDeviceManage::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
}

void TestDeviceManage::cleanupTestCase()
{
    QVERIFY2(m_adb->stop(), qPrintable(m_adb->error()));
}

// Gives null on failure, after a warning with the reason. QVERIFY leaves a function with a bare
// return, which one with a result cannot use, so the callers verify the pointer.
std::unique_ptr<MirroredFakeDevice> TestDeviceManage::fakeDevice()
{
    auto fake = std::make_unique<MirroredFakeDevice>(*m_adb, smallFakeDevice(VideoSize));
    if (!fake->isValid()) {
        qWarning() << fake->error();
        return {};
    }
    return fake;
}

// A non-empty result means that the signal came, not that the connection stands: its first value
// is the success, followed by serial, device name and frame size. A caller that needs a live
// device checks the first value as well.
QList<QVariant> TestDeviceManage::connectAndWait(DeviceManage &manage, const DeviceParams &params)
{
    // Set up before the call, so a signal given while connectDevice() still runs is caught.
    QSignalSpy connected(&manage, &IDeviceManage::deviceConnected);
    // False means the parameters were turned down at once and no signal will follow; waiting would
    // use up the whole time limit.
    if (!manage.connectDevice(params))
        return {};
    // wait() looks for a new signal and would run into the time limit if the one expected had come
    // already, hence the look at the list first.
    if (connected.isEmpty() && !connected.wait(TimeoutMs))
        return {};
    return connected.takeFirst();
}

// Waits until adb took the whole video of the device's latest server, then lets
// the device go and waits for the layer to see it gone.
bool TestDeviceManage::waitForVideoAndLeave(DeviceManage &manage, MirroredFakeDevice &fake,
                                            int videos)
{
    // Set up before the wait for the video, so an end that comes during that wait counts too.
    QSignalSpy disconnected(&manage, &IDeviceManage::deviceDisconnected);
    // Closing earlier could cut the stream short, and the recording tests compare the number of
    // frames with the full video.
    if (!fake.waitForVideosSent(videos, TimeoutMs))
        return false;
    fake.device().closeVideo();
    return !disconnected.isEmpty() || disconnected.wait(TimeoutMs);
}

void TestDeviceManage::serverCommandLine_data()
{
    QTest::addColumn<ParamsChange>("change");
    QTest::addColumn<QString>("classPath");
    QTest::addColumn<QStringList>("options");

    const QString jar = QStringLiteral("/data/local/tmp/scrcpy-server.jar");
    // The id 42 is 2a in hexadecimal, filled up to eight digits.
    QTest::newRow("defaults, reverse tunnel")
        << ParamsChange([](DeviceParams &) {}) << jar
        << QStringList{"scid=0000002a", "log_level=verbose", "audio=false",
                       "tunnel_forward=false", "video_bit_rate=8000000", "max_size=720",
                       "stay_awake=false", "power_off_on_close=false"};
    // Leaving the reverse tunnel turns tunnel_forward to true. The id 9999 is 270f, and a size of
    // 0 is still written out rather than left away.
    QTest::newRow("forward tunnel, original size, 500 Kbps, id 9999")
        << ParamsChange([](DeviceParams &params) {
               params.useReverse = false;
               params.maxSize = 0;
               params.bitRate = 500000;
               params.scid = 9999;
           })
        << jar
        << QStringList{"scid=0000270f", "log_level=verbose", "audio=false",
                       "tunnel_forward=true", "video_bit_rate=500000", "max_size=0",
                       "stay_awake=false", "power_off_on_close=false"};
    // The optional settings follow the fixed ones in this order, which the comparison includes.
    // closeScreen adds turn_screen_off and leaves power_off_on_close as it was.
    QTest::newRow("every optional setting")
        << ParamsChange([](DeviceParams &params) {
               params.maxFps = 30;
               params.captureOrientationLock = 1;
               params.captureOrientation = 90;
               params.codecOptions = QStringLiteral("profile:int=1,level=4096");
               params.codecName = QStringLiteral("c2.android.avc.encoder");
               params.closeScreen = true;
               params.stayAwake = true;
           })
        << jar
        << QStringList{"scid=0000002a", "log_level=verbose", "audio=false",
                       "tunnel_forward=false", "video_bit_rate=8000000", "max_size=720",
                       "stay_awake=true", "power_off_on_close=false", "max_fps=30",
                       "capture_orientation=@90",
                       "video_codec_options=profile:int=1,level=4096",
                       "video_encoder=c2.android.avc.encoder", "turn_screen_off=true"};
    // Zero is an angle like the others: the lock decides whether the option is given, so 0 must
    // not be taken for unset. The other path has to show both in the push and in the class path.
    QTest::newRow("locked at 0 degrees, server elsewhere")
        << ParamsChange([](DeviceParams &params) {
               params.captureOrientationLock = 1;
               params.serverRemotePath = QStringLiteral("/data/local/tmp/mirror/server.jar");
           })
        << QStringLiteral("/data/local/tmp/mirror/server.jar")
        << QStringList{"scid=0000002a", "log_level=verbose", "audio=false",
                       "tunnel_forward=false", "video_bit_rate=8000000", "max_size=720",
                       "stay_awake=false", "power_off_on_close=false",
                       "capture_orientation=@0"};
    // The counterpart: with the lock off, even an angle of 180 adds no option.
    QTest::newRow("unlocked: the angle stays home")
        << ParamsChange([](DeviceParams &params) { params.captureOrientation = 180; }) << jar
        << QStringList{"scid=0000002a", "log_level=verbose", "audio=false",
                       "tunnel_forward=false", "video_bit_rate=8000000", "max_size=720",
                       "stay_awake=false", "power_off_on_close=false"};
}

// The server file lands where the server is started from; the command line
// holds the record's settings, the optional ones only when set.
void TestDeviceManage::serverCommandLine()
{
    QFETCH(ParamsChange, change);
    QFETCH(QString, classPath);
    QFETCH(QStringList, options);
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceParams params = fake->params();
    // A known id makes the expected text fixed. It is set before the row's change, so that a row
    // can replace it, as the one with 9999 does.
    params.scid = 42;
    change(params);
    DeviceManage manage;
    const QList<QVariant> connected = connectAndWait(manage, params);
    QVERIFY(!connected.isEmpty());
    QVERIFY(connected.at(0).toBool());

    // Exactly one push: a second copy of the server file, or a stray file, fails here.
    const QList<FakePushedFile> pushed = fake->device().pushedFiles();
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.at(0).path, classPath);
    QCOMPARE(pushed.at(0).bytes, fake->device().settings().serverFile);
    const QList<FakeServerStart> starts = fake->device().serverStarts();
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.at(0).classPath, classPath);
    QCOMPARE(starts.at(0).version, QStringLiteral("4.0"));
    // Rebuilt in the order the device received them, so the comparison catches a missing, an extra
    // and a misplaced option alike.
    QStringList given;
    for (const auto &[key, value] : starts.at(0).options)
        given.append(key + QLatin1Char('=') + value);
    QCOMPARE(given, options);
    QVERIFY(manage.disconnectDevice(params.serial));
}

void TestDeviceManage::tunnels_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::newRow("reverse") << true;
    QTest::newRow("forward") << false;
}

// Either tunnel brings the device's name and frame size; disconnecting ends
// the server and removes the tunnel before it returns.
void TestDeviceManage::tunnels()
{
    QFETCH(bool, reverse);
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    const DeviceParams params = fake->params(reverse);
    // The socket's name ends in the same eight hexadecimal digits as the server's scid option, for
    // example scrcpy_0000002a for 42; both ends must agree on it to meet.
    const QString socket = QStringLiteral("localabstract:scrcpy_%1").arg(params.scid, 8, 16,
                                                                         QLatin1Char('0'));
    const QString port = QStringLiteral("tcp:%1").arg(params.localPort);
    // The two kinds of tunnel are kept in different places: a reverse one on the device, so the
    // fake is asked, a forward one in the adb server, so its list is searched for serial, port and
    // socket in one line.
    const auto tunnelOpen = [&] {
        if (reverse)
            return fake->device().reverseForwards().value(socket) == port;
        QByteArray list;
        return m_adb->run({"forward", "--list"}, &list)
               && list.contains((fake->serial() + ' ' + port + ' ' + socket).toUtf8());
    };
    DeviceManage manage;
    const QList<QVariant> connected = connectAndWait(manage, params);
    QCOMPARE(connected, (QList<QVariant>{true, fake->serial(), QStringLiteral("Fake Phone"),
                                         VideoSize}));
    QVERIFY(tunnelOpen());
    QVERIFY(manage.getDevice(fake->serial()));

    // Watched from before the call. The tunnel and the device entry are checked right after the
    // return, while the fake may notice the end of the server a moment later.
    QSignalSpy ended(&fake->device(), &FakeAdbDevice::mirroringEnded);
    QVERIFY(manage.disconnectDevice(fake->serial()));
    QVERIFY(!tunnelOpen());
    QVERIFY(!manage.getDevice(fake->serial()));
    QVERIFY(!ended.isEmpty() || ended.wait(TimeoutMs));
    // The serial is no longer known, so a second call reports false instead of ending something
    // twice.
    QVERIFY(!manage.disconnectDevice(fake->serial()));
}

// A server of another version exits as a real one does: the connection fails
// and leaves no tunnel behind.
void TestDeviceManage::otherServerVersionIsRefused()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceParams params = fake->params();
    params.serverVersion = QStringLiteral("3.3");
    DeviceManage manage;
    // Has to exist before the connection starts, to hold the message looked for at the end.
    LogCapture log;
    const QList<QVariant> connected = connectAndWait(manage, params);
    // Unlike a malformed value, a wrong version is well formed: connectDevice() accepts it and the
    // failure comes by signal, with the serial but without name or size.
    QCOMPARE(connected, (QList<QVariant>{false, fake->serial(), QString(), QSize()}));
    // value(0) gives an empty record if no server was started, so that case fails the check
    // instead of reading past the list.
    QVERIFY(!fake->device().serverStarts().value(0).refusal.isEmpty());
    QVERIFY(!manage.getDevice(fake->serial()));
    QVERIFY(fake->device().reverseForwards().isEmpty());
    QVERIFY(!log.messagesContaining(QStringLiteral("ended before its sockets opened")).isEmpty());
}

// Each row spoils one setting of an otherwise working record and names the field that the warning
// must mention.
void TestDeviceManage::malformedShellValuesAreRefused_data()
{
    QTest::addColumn<ParamsChange>("change");
    QTest::addColumn<QString>("field");

    const auto row = [](const char *name, const char *field, ParamsChange change) {
        QTest::newRow(name) << change << QString::fromLatin1(field);
    };
    // A semicolon ends a command in the shell, so the rest of the value would run as a command of
    // its own.
    row("codec options with a command", "codecOptions",
        [](DeviceParams &p) { p.codecOptions = QStringLiteral("profile=1;reboot"); });
    row("codec options with a substitution", "codecOptions",
        [](DeviceParams &p) { p.codecOptions = QStringLiteral("level=$(id)"); });
    row("codec options without a value", "codecOptions",
        [](DeviceParams &p) { p.codecOptions = QStringLiteral("profile"); });
    // The blank would split the value in two, and its second half would reach the server as a
    // further option.
    row("codec name of two words", "codecName",
        [](DeviceParams &p) { p.codecName = QStringLiteral("c2.avc turn_screen_off=true"); });
    row("codec name as an option", "codecName",
        [](DeviceParams &p) { p.codecName = QStringLiteral("-h"); });
    row("server path with a blank", "serverRemotePath",
        [](DeviceParams &p) { p.serverRemotePath = QStringLiteral("/data/local/tmp/a b.jar"); });
    row("relative server path", "serverRemotePath",
        [](DeviceParams &p) { p.serverRemotePath = QStringLiteral("tmp/server.jar"); });
    row("server path with a pipe", "serverRemotePath",
        [](DeviceParams &p) { p.serverRemotePath = QStringLiteral("/data/x.jar|sh"); });
    row("version with an operator", "serverVersion",
        [](DeviceParams &p) { p.serverVersion = QStringLiteral("4.0&&reboot"); });
    row("empty log level", "logLevel", [](DeviceParams &p) { p.logLevel.clear(); });
    // The lock is needed here: without it the angle is not passed on, and its value would not
    // matter.
    row("orientation of 45 degrees", "captureOrientation", [](DeviceParams &p) {
        p.captureOrientationLock = 1;
        p.captureOrientation = 45;
    });
}

// Values from the settings that reach the device's shell without their
// expected form refuse the connection with a warning; nothing reaches adb.
void TestDeviceManage::malformedShellValuesAreRefused()
{
    QFETCH(ParamsChange, change);
    QFETCH(QString, field);
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceParams params = fake->params();
    change(params);
    // The fake may have been asked for services before this point, so the list is compared with
    // its earlier state and not with an empty one.
    const QStringList servicesBefore = fake->device().services();
    DeviceManage manage;
    QSignalSpy connected(&manage, &IDeviceManage::deviceConnected);
    LogCapture log;
    QVERIFY(!manage.connectDevice(params));
    // One warning, no more: the count also fails if a refusal is logged twice.
    const QStringList warnings = log.messagesContaining(QStringLiteral("refused"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.at(0).contains(field), qPrintable(warnings.at(0)));
    QVERIFY(!manage.getDevice(params.serial));
    // The refusal is told by the return value alone; a caller must not wait for a signal after it.
    QVERIFY(connected.isEmpty());
    // A listing goes through the same adb server after any request of ours.
    QVERIFY(m_adb->run({"devices"}));
    QCOMPARE(fake->device().services(), servicesBefore);
}

// Frames come to every observer on the GUI thread with the device's colour
// bands; an observer leaving during another's call gets nothing more.
void TestDeviceManage::framesReachTheObserversOnTheGuiThread()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    // Locals go in reverse order, so the observers declared below end before the manager does.
    DeviceManage manage;
    BandObserver first;
    BandObserver second;
    // Registered as the manager of the screen item does: on deviceConnected.
    connect(&manage, &IDeviceManage::deviceConnected, this, [&](bool, const QString &serial) {
        const QPointer<IDevice> device = manage.getDevice(serial);
        device->registerDeviceObserver(&first);
        device->registerDeviceObserver(&second);
        // Runs on the first frame, before the second observer's turn. The count of 0 below
        // therefore rests on the first one registered being called first. Later frames repeat the
        // removal of an observer that is already gone.
        first.duringCall = [device, &second] { device->deRegisterDeviceObserver(&second); };
    });
    QVERIFY(manage.connectDevice(fake->params()));
    QSignalSpy seen(&first, &BandObserver::frameSeen);
    QVERIFY(seen.wait(TimeoutMs));

    QVERIFY(first.onGuiThread);
    QCOMPARE(first.size, VideoSize);
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        const ColourBand &expected = ColourBandStream::bands().at(band);
        const std::array<int, 3> yuv = first.bands.at(band);
        QVERIFY2(near(yuv[0], expected.y) && near(yuv[1], expected.cb)
                     && near(yuv[2], expected.cr),
                 qPrintable(QStringLiteral("%1: Y %2 U %3 V %4")
                                .arg(QLatin1String(expected.name))
                                .arg(yuv[0]).arg(yuv[1]).arg(yuv[2])));
    }
    // Checked twice: here for the frame during which it was removed, and after the whole video for
    // the frames that followed.
    QCOMPARE(second.frames, 0);
    QVERIFY(waitForVideoAndLeave(manage, *fake));
    QCOMPARE(second.frames, 0);
}

// An observer destroyed while it is registered, here during another's call on
// the same frame, leaves the device: the others go on, it is not called.
void TestDeviceManage::destroyedObserverIsCalledNoMore()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceManage manage;
    BandObserver staying;
    // On the heap, so that it can be destroyed in the middle of a frame while the variable that
    // held it lives on.
    auto leaving = std::make_unique<CountingObserver>();
    connect(&manage, &IDeviceManage::deviceConnected, this, [&](bool, const QString &serial) {
        const QPointer<IDevice> device = manage.getDevice(serial);
        device->registerDeviceObserver(&staying);
        device->registerDeviceObserver(leaving.get());
        // The first frame destroys the observer; for later frames the pointer is already empty and
        // the reset does nothing.
        staying.duringCall = [&leaving] { leaving.reset(); };
    });
    QVERIFY(manage.connectDevice(fake->params()));
    QSignalSpy seen(&staying, &BandObserver::frameSeen);
    QVERIFY(seen.wait(TimeoutMs));
    // Makes sure the destruction took place, without which the rest of the test would prove
    // nothing.
    QVERIFY(!leaving);
    QVERIFY(waitForVideoAndLeave(manage, *fake));
    QVERIFY(staying.frames >= 1);
}

void TestDeviceManage::controlMessagesArriveByteExact_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QList<QByteArray>>("messages");

    // At (40, 80) of the shown 320 x 192: (20, 40) of the 160 x 96 frame. Fields
    // apart; fromHex skips the blanks.
    const char *const touchAt = "ffffffffffffffff 00000014 00000028 00a0 0060";
    // Puts the two varying parts around the fixed middle: the action in front, then pressure,
    // changed button and held buttons behind. In the middle, 14 and 28 are 20 and 40, a0 and 60
    // are 160 and 96.
    const auto touch = [touchAt](const char *action, const char *rest) {
        return QByteArray("02 ") + action + ' ' + touchAt + ' ' + rest;
    };
    QTest::newRow("left press") << Input::LeftPress
                                << hex({touch("00", "ffff 00000001 00000001")});
    QTest::newRow("left release") << Input::LeftRelease
                                  << hex({touch("01", "0000 00000001 00000000")});
    QTest::newRow("move, left held") << Input::MoveHeld
                                     << hex({touch("02", "ffff 00000000 00000001")});
    // An empty list: the end mark must then be the one message that arrives.
    QTest::newRow("move, no button") << Input::MoveFree << QList<QByteArray>();
    QTest::newRow("right press") << Input::RightPress
                                 << hex({touch("00", "ffff 00000002 00000002")});
    QTest::newRow("wheel one notch up")
        << Input::WheelUp << hex({"03 00000014 00000028 00a0 0060 0000 07ff 00000000"});
    // 1d is 29, Android's key code for A, and the 1 at the end is the shift key's state.
    QTest::newRow("shift A pressed") << Input::KeyShiftA
                                     << hex({"00 00 0000001d 00000000 00000001"});
    // 42 is 66, Android's code for Enter; the second byte is 1 for a release.
    QTest::newRow("return released") << Input::KeyReturnUp
                                     << hex({"00 01 00000042 00000000 00000000"});
    // One call gives two messages, a press and a release of key 3, Android's Home. Back does the
    // same with key 4.
    QTest::newRow("home") << Input::Home
                          << hex({"00 00 00000003 00000000 00000000",
                                  "00 01 00000003 00000000 00000000"});
    QTest::newRow("back") << Input::Back
                          << hex({"00 00 00000004 00000000 00000000",
                                  "00 01 00000004 00000000 00000000"});
    QTest::newRow("back or screen on, pressed") << Input::BackOrScreenOnDown << hex({"04 00"});
}

// Each input reaches the device's control socket as the server reads it. A
// released back-or-screen-on after it marks the end of what it sent.
void TestDeviceManage::controlMessagesArriveByteExact()
{
    QFETCH(Input, input);
    QFETCH(QList<QByteArray>, messages);
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceManage manage;
    const QList<QVariant> connected = connectAndWait(manage, fake->params());
    QVERIFY(!connected.isEmpty() && connected.at(0).toBool());
    // A QPointer, as the manager owns the device and may delete it; the pointer then turns null.
    const QPointer<IDevice> device = manage.getDevice(fake->serial());
    QVERIFY(device);

    send(*device, input);
    device->backOrScreenOn(false);
    const QByteArray fence = QByteArray::fromHex("0401");
    // The messages share one socket and keep their order, so once the end mark is the last one
    // received, all that the input sent has arrived. That also lets the test show that nothing was
    // sent, without waiting for a fixed time.
    QVERIFY(SignalWait::until(&fake->device(), &FakeAdbDevice::controlMessageReceived, [&] {
        const QList<FakeControlMessage> received = fake->device().controlMessages();
        return !received.isEmpty() && received.constLast().bytes == fence;
    }, TimeoutMs));
    QList<QByteArray> received;
    for (const FakeControlMessage &message : fake->device().controlMessages())
        received.append(message.bytes);
    // Compares the whole list, so a surplus message fails as well as a wrong byte.
    QCOMPARE(received, messages + QList<QByteArray>{fence});
}

void TestDeviceManage::deviceLeavingGivesDeviceDisconnected()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceManage manage;
    // Lives through the whole connection, unlike the spy inside waitForVideoAndLeave(), so a
    // second or an early signal would show in the count.
    QSignalSpy disconnected(&manage, &IDeviceManage::deviceDisconnected);
    QVERIFY(!connectAndWait(manage, fake->params()).isEmpty());
    QVERIFY(waitForVideoAndLeave(manage, *fake));
    QCOMPARE(disconnected.size(), 1);
    QCOMPARE(disconnected.at(0).at(0).toString(), fake->serial());
    // By the time the signal has been seen the manager has let the device go, and disconnecting it
    // reports false.
    QVERIFY(!manage.getDevice(fake->serial()));
    QVERIFY(!manage.disconnectDevice(fake->serial()));
}

void TestDeviceManage::recordingHoldsTheDevicesPackets_data()
{
    QTest::addColumn<bool>("deviceLeaves");
    QTest::newRow("the device leaves") << true;
    QTest::newRow("disconnected here") << false;
}

// Stream copy: the file holds the device's parameter sets and its frames byte
// for byte, and is complete the moment the connection's end returns.
void TestDeviceManage::recordingHoldsTheDevicesPackets()
{
    QFETCH(bool, deviceLeaves);
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    DeviceParams params = fake->params();
    params.recordFile = true;
    // The row's name is part of the file name, since both rows write to the same folder and would
    // otherwise meet in one file.
    params.recordPath = m_folder.filePath(QStringLiteral("%1-Video-Device.mp4")
                                              .arg(QLatin1String(QTest::currentDataTag())));
    DeviceManage manage;
    BandObserver observer;
    connect(&manage, &IDeviceManage::deviceConnected, this, [&](bool, const QString &serial) {
        manage.getDevice(serial)->registerDeviceObserver(&observer);
    });
    QSignalSpy seen(&observer, &BandObserver::frameSeen);
    QVERIFY(manage.connectDevice(params));
    // Waits for a shown frame, so that the row which disconnects here has something to record
    // before it does.
    QVERIFY(seen.wait(TimeoutMs));
    if (deviceLeaves)
        QVERIFY(waitForVideoAndLeave(manage, *fake));
    else
        QVERIFY(manage.disconnectDevice(params.serial));

    // Opened with no wait in between: a file finished later, in the background, would fail here.
    const RecordedVideo video(params.recordPath);
    QVERIFY2(video.error().isEmpty(), qPrintable(video.error()));
    QCOMPARE(video.size(), VideoSize);
    const ColourBandStream &stream = fake->device().videoStream();
    // Compared as separate NAL units, because the stream marks them with start codes and an MP4
    // file with lengths; the bytes between are what a stream copy must keep.
    QCOMPARE(video.parameterSets(), RecordedVideo::annexBNalUnits(stream.config()));
    const QList<ColourBandStream::Frame> frames = stream.frames();
    // The full count holds only if the device ended the stream itself. Disconnecting here may stop
    // it anywhere, so then the samples need only be the first ones of the video.
    if (deviceLeaves)
        QCOMPARE(video.samples().size(), frames.size());
    // Also keeps the index into frames within its range in the loop below.
    QVERIFY(!video.samples().isEmpty() && video.samples().size() <= frames.size());
    for (int i = 0; i < video.samples().size(); ++i) {
        QCOMPARE(video.samples().at(i), RecordedVideo::annexBNalUnits(frames.at(i).data));
        QCOMPARE(video.keyFrames().at(i), frames.at(i).keyFrame);
    }
}

// The device replugged in one acquisition: its second connection records
// beside the first, which stays as it was, and the log says where.
void TestDeviceManage::reconnectKeepsTheFirstRecording()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    const QString path = m_folder.filePath(QStringLiteral("replugged-Video-Device.mp4"));
    const QString second = m_folder.filePath(QStringLiteral("replugged-Video-Device-2.mp4"));
    DeviceManage manage;
    QString firstHash;
    for (int connection = 1; connection <= 2; ++connection) {
        DeviceParams params = fake->params();
        params.recordFile = true;
        params.recordPath = path;
        // New for each round, so the count below belongs to one connection.
        LogCapture log;
        QVERIFY(!connectAndWait(manage, params).isEmpty());
        // The fake goes on counting across connections. Asked for 1 in the second round, it would
        // answer at once for the first video, and the device would leave too early.
        QVERIFY(waitForVideoAndLeave(manage, *fake, connection));
        QCOMPARE(log.messagesContaining(second).size(), connection == 1 ? 0 : 1);
        // Taken once the first connection has ended and its file is complete, before the second
        // one starts.
        if (connection == 1)
            firstHash = sha256(path);
    }
    // Two failed digests would be equal, so an empty one must not pass as proof.
    QVERIFY(!firstHash.isEmpty());
    QCOMPARE(sha256(path), firstHash);
    const int frames = int(fake->device().videoStream().frames().size());
    QCOMPARE(RecordedVideo(path).samples().size(), frames);
    const RecordedVideo later(second);
    QVERIFY2(later.error().isEmpty(), qPrintable(later.error()));
    QCOMPARE(later.samples().size(), frames);
    // Two connections make two files; a third name must not be used up.
    QVERIFY(!QFile::exists(m_folder.filePath(QStringLiteral("replugged-Video-Device-3.mp4"))));
}

// The screenshot is on the disk when the call returns, of the last frame shown;
// before the first frame there is none.
void TestDeviceManage::screenshotOfTheLastFrame()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    const QString early = m_folder.filePath(QStringLiteral("early.png"));
    // Kept for a look: the eight bands of the fake's picture.
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    const QString shot = QStringLiteral(TEST_ARTIFACTS "/device-screenshot.png");
    // This folder outlasts a run, so a picture left from the last one could otherwise pass for the
    // new one.
    QFile::remove(shot);
    DeviceManage manage;
    BandObserver observer;
    connect(&manage, &IDeviceManage::deviceConnected, this, [&](bool, const QString &serial) {
        const QPointer<IDevice> device = manage.getDevice(serial);
        // Asked for during deviceConnected, before a frame has been shown; the check after the
        // first frame shows that the request was dropped and not put off.
        device->screenshot(early);
        device->registerDeviceObserver(&observer);
    });
    QSignalSpy seen(&observer, &BandObserver::frameSeen);
    QVERIFY(manage.connectDevice(fake->params()));
    QVERIFY(seen.wait(TimeoutMs));
    QVERIFY(!QFile::exists(early));

    manage.getDevice(fake->serial())->screenshot(shot);
    const QImage image(shot, "PNG");
    QCOMPARE(image.size(), VideoSize);
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        // The same centres as in BandObserver: columns 10 to 150 in steps of 20, in row 48.
        const QRgb pixel = image.pixel((2 * band + 1) * VideoSize.width() / 16,
                                       VideoSize.height() / 2);
        const QRgb expected = ColourBandStream::bands().at(band).rgb;
        QVERIFY2(near(qRed(pixel), qRed(expected)) && near(qGreen(pixel), qGreen(expected))
                     && near(qBlue(pixel), qBlue(expected)),
                 qPrintable(QStringLiteral("%1: %2 instead of %3")
                                .arg(QLatin1String(ColourBandStream::bands().at(band).name))
                                .arg(pixel, 8, 16).arg(expected, 8, 16)));
    }
}

// A dropped file and a dropped package asked for at once: both reach the
// device, the second once the first is done.
void TestDeviceManage::fileRequestsRunOneAfterTheOther()
{
    const std::unique_ptr<MirroredFakeDevice> fake = fakeDevice();
    QVERIFY(fake);
    const QString notes = m_folder.filePath(QStringLiteral("notes.txt"));
    const QString apk = m_folder.filePath(QStringLiteral("tool.apk"));
    for (const auto &[path, bytes] : {std::pair{notes, QByteArray("case notes")},
                                      std::pair{apk, QByteArray("PK package")}}) {
        // Opened inside the loop, so the file is closed and its bytes are on the disk before adb
        // is asked to read it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    DeviceManage manage;
    QVERIFY(!connectAndWait(manage, fake->params()).isEmpty());
    const QPointer<IDevice> device = manage.getDevice(fake->serial());
    QVERIFY(device);
    // No wait between the two requests: the layer has to keep the second until the first is done,
    // and the order of the pushes below shows whether it did.
    device->pushFileRequest(notes, QStringLiteral("/sdcard/notes.txt"));
    device->installApkRequest(apk);

    // Looks through all commands so far, since others may run before or after it. The install
    // command follows the push of the package, so once it is seen the three pushes are complete.
    const auto installed = [&] {
        const QStringList commands = fake->device().shellCommands();
        return std::any_of(commands.cbegin(), commands.cend(), [](const QString &command) {
            return command.startsWith(QLatin1String("pm ")) && command.contains("install")
                   && command.contains("tool.apk");
        });
    };
    QVERIFY(SignalWait::until(&fake->device(), &FakeAdbDevice::shellCommandRun, installed,
                              TimeoutMs));
    const QList<FakePushedFile> pushed = fake->device().pushedFiles();
    // The server file, the dropped file, then the package adb pushes to install it.
    QCOMPARE(pushed.size(), 3);
    // The order is part of the check: the package must come after the file that was asked for
    // first.
    QCOMPARE(pushed.at(1).path, QStringLiteral("/sdcard/notes.txt"));
    QCOMPARE(pushed.at(1).bytes, QByteArray("case notes"));
    QVERIFY2(pushed.at(2).path.endsWith(QLatin1String("tool.apk")), qPrintable(pushed.at(2).path));
    QCOMPARE(pushed.at(2).bytes, QByteArray("PK package"));
}

// Runs with an event loop but without a display. Signals, input events and QImage need no window,
// so the thread called the GUI thread in these tests is the main thread.
QTEST_GUILESS_MAIN(TestDeviceManage)
#include "tst_devicemanage.moc"

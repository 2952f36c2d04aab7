/*
 * Checks what FrameSource reads for each kind of target, against windows of known colour on an X
 * server of the test's own. The settings go through the same environment variables as in real use,
 * and expected pixels are computed from the constant rectangles below. The windows are shared by
 * all cases, so a case that repaints or unmaps one puts it back before it ends. Beyond single
 * frames, the cases cover reuse of an unchanged window's image, holding the last frame while
 * minimised, and the fall back to the root when a window cannot be read.
 */
#include "capture/framesource.h"
#include "capture/x11rootcapture.h"
#include "capture/x11windowcapture.h"
#include "diagnostics/capturediagnostics.h"
#include "x11patternwindow.h"
#include "xvfbserver.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList logged;

void keepLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

// The display: two monitors, the right one showing the server's RandR output.
const QRect rightMonitor(320, 0, 960, 480);
// In root coordinates, like the other rectangles here. Both coloured windows lie wholly on the
// right monitor, which spans x from 320 to 1279.
const QRect redWindowRect(400, 100, 200, 150);
const QRect greenWindowRect(700, 50, 100, 100);
// Over part of the red window, shown after it.
const QRect coverRect(450, 120, 60, 60);

// Stands for an id that exists only once the server and windows do; data rows name a Target and
// idOf() turns it into a number.
enum class Target { Output, UnknownMonitor, RedWindow, NoTarget };

} // namespace

Q_DECLARE_METATYPE(Target)

class TestFrameSource : public QObject
{
    Q_OBJECT

public:
    explicit TestFrameSource(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void targetDecidesWhatIsRead_data();
    void targetDecidesWhatIsRead();
    void repaintShowsInTheNextFrame();
    void coveredWindowIsCapturedWhole_data();
    void coveredWindowIsCapturedWhole();
    void unchangedWindowIsNotReadAgain();
    void minimisedWindowIsHeld();
    void unreadableWindowIsOneFailureRecord();

private:
    ScreenCaptureSettings settingsFor(const QString &mode, Target target, const QString &region,
                                      quint32 processId) const;
    quint64 idOf(Target target) const;

    // Not owned; main() keeps the server alive longer than the test.
    XvfbServer *m_server;
    X11PatternWindow m_red;
    X11PatternWindow m_green;
    X11PatternWindow m_cover;
    CaptureDiagnostics m_diagnostics;
};

void TestFrameSource::initTestCase()
{
    QVERIFY(m_red.show(redWindowRect, Qt::red));
    QVERIFY(m_green.show(greenWindowRect, Qt::green));
    // Shown last so that it lies on top of the red window.
    QVERIFY(m_cover.show(coverRect, Qt::blue));
    // Claims another process; the server knows better.
    QVERIFY(m_server->setProperty(m_red.id(), "_NET_WM_PID", "CARDINAL", {1}));
}

quint64 TestFrameSource::idOf(Target target) const
{
    switch (target) {
    case Target::Output:
        return m_server->outputId();
    case Target::UnknownMonitor:
        return 0x7ffff0;
    case Target::RedWindow:
        return m_red.id();
    case Target::NoTarget:
        break;
    }
    // NoTarget gives 0, meaning no window or monitor is named.
    return 0;
}

// Sets all four variables even when unused, so a case without a mode has an empty string there and
// target 0.
ScreenCaptureSettings TestFrameSource::settingsFor(const QString &mode, Target target,
                                                   const QString &region,
                                                   quint32 processId) const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_MODE"), mode);
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"),
                       QString::number(idOf(target)));
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS"),
                       QString::number(processId));
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_REGION"), region);
    return ScreenCaptureSettings::fromEnvironment(environment);
}

void TestFrameSource::targetDecidesWhatIsRead_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("forgedProcess");
    QTest::addColumn<Target>("windowArgument");
    QTest::addColumn<QRect>("expected"); // null: an empty frame

    QTest::newRow("screen") << "screen" << Target::Output << QString() << false
                            << Target::NoTarget << rightMonitor;
    // A region counts from the monitor's corner: x 60 + 320 = 380 on the root, y 80 + 0 = 80.
    QTest::newRow("region of the monitor")
        << "region" << Target::Output << "60,80,300,200" << false << Target::NoTarget
        << QRect(380, 80, 300, 200);
    QTest::newRow("region to the monitor's edge")
        << "region" << Target::Output << "0,0,960,480" << false << Target::NoTarget
        << rightMonitor;
    // 900 + 100 = 1000 goes past the monitor's width of 960, and the result is an empty frame, not
    // a cropped one. The row above ends exactly at 960 and is allowed.
    QTest::newRow("region past the monitor")
        << "region" << Target::Output << "900,0,100,100" << false << Target::NoTarget << QRect();
    QTest::newRow("unknown monitor") << "screen" << Target::UnknownMonitor << QString() << false
                                     << Target::NoTarget << QRect();
    QTest::newRow("window of its process") << "window" << Target::RedWindow << QString()
                                           << false << Target::NoTarget << redWindowRect;
    // The window exists, but its owner is not the process the settings name, so nothing is
    // captured.
    QTest::newRow("window of another process") << "window" << Target::RedWindow << QString()
                                               << true << Target::NoTarget << QRect();
    QTest::newRow("window argument without a mode")
        << QString() << Target::NoTarget << QString() << false << Target::RedWindow
        << redWindowRect;
    QTest::newRow("window argument naming nothing")
        << QString() << Target::NoTarget << QString() << false << Target::NoTarget << QRect();
}

void TestFrameSource::targetDecidesWhatIsRead()
{
    QFETCH(QString, mode);
    QFETCH(Target, target);
    QFETCH(QString, region);
    QFETCH(bool, forgedProcess);
    QFETCH(Target, windowArgument);
    QFETCH(QRect, expected);
    // The windows belong to this process, so its own id matches and the next number does not. The
    // red window's _NET_WM_PID of 1 must not matter.
    const quint32 processId = forgedProcess ? quint32(getpid()) + 1 : quint32(getpid());
    FrameSource source(settingsFor(mode, target, region, processId), idOf(windowArgument),
                       m_diagnostics);
    const CapturedFrame frame = source.captureFrame();
    // The times are checked before the image because an empty frame carries them too.
    QVERIFY(frame.capturedAtMs > 0);
    QVERIFY(frame.frameTime > 0);
    if (expected.isNull()) {
        QVERIFY(frame.image.isNull());
        return;
    }
    QCOMPARE(frame.rect, expected);
    QCOMPARE(frame.image.size(), expected.size());
    QCOMPARE(frame.image.format(), QImage::Format_ARGB32);
    // What the root shows at those places, in the frame's own coordinates.
    const auto colourAt = [&](const QPoint &absolute) {
        return frame.image.pixelColor(absolute - expected.topLeft());
    };
    // This point, (589, 239) on the root, lies inside the red window and clear of the cover, which
    // ends at x 509 and y 179. In the region row it becomes (209, 159) of the frame.
    QCOMPARE(colourAt(redWindowRect.bottomRight() - QPoint(10, 10)), QColor(Qt::red));
    // The red window and the smaller region do not reach the green one, which starts at x 700.
    if (expected.contains(greenWindowRect))
        QCOMPARE(colourAt(greenWindowRect.center()), QColor(Qt::green));
}

void TestFrameSource::repaintShowsInTheNextFrame()
{
    FrameSource source(settingsFor(QStringLiteral("screen"), Target::Output, QString(), 0), 0,
                       m_diagnostics);
    // In the monitor's frame: (589, 239) less (320, 0) is (269, 239).
    const QPoint inRed = redWindowRect.bottomRight() - QPoint(10, 10) - rightMonitor.topLeft();
    // One source serves all three colours, so a frame kept from the previous round would show.
    // Ending on red restores the window for the cases that follow.
    for (const QColor &colour : {QColor(Qt::cyan), QColor(Qt::yellow), QColor(Qt::red)}) {
        QVERIFY(m_red.fill(colour));
        const CapturedFrame frame = source.captureFrame();
        QCOMPARE(frame.image.pixelColor(inRed), colour);
    }
}

void TestFrameSource::coveredWindowIsCapturedWhole_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<Target>("target");
    QTest::addColumn<Target>("windowArgument");
    QTest::addColumn<QColor>("underCover");
    QTest::newRow("window mode") << "window" << Target::RedWindow << Target::NoTarget
                                 << QColor(Qt::red);
    QTest::newRow("window argument") << QString() << Target::NoTarget << Target::RedWindow
                                     << QColor(Qt::red);
    // The contrast to the rows above: a monitor frame has to show what lies on top.
    QTest::newRow("screen shows the cover") << "screen" << Target::Output << Target::NoTarget
                                            << QColor(Qt::blue);
}

void TestFrameSource::coveredWindowIsCapturedWhole()
{
    QFETCH(QString, mode);
    QFETCH(Target, target);
    QFETCH(Target, windowArgument);
    QFETCH(QColor, underCover);
    QVERIFY(m_red.fill(Qt::red));
    FrameSource source(settingsFor(mode, target, QString(), quint32(getpid())),
                       idOf(windowArgument), m_diagnostics);
    const CapturedFrame frame = source.captureFrame();
    QVERIFY(!frame.image.isNull());
    // The cover's centre is (479, 149) on the root, which is (79, 49) in the window's frame and
    // (159, 149) in the monitor's.
    QCOMPARE(frame.image.pixelColor(coverRect.center() - frame.rect.topLeft()), underCover);
}

void TestFrameSource::unchangedWindowIsNotReadAgain()
{
    X11RootCapture reader;
    // Used without a FrameSource around it, since read() itself reports through fresh whether the
    // image was read anew or is the earlier one.
    X11WindowCapture window(reader, m_red.id(), m_diagnostics);
    QVERIFY(window.isActive());
    bool fresh = false;
    // Pixel (5, 5) is clear of the cover, which starts at (50, 20) of the window.
    QCOMPARE(window.read(&fresh).pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(fresh);
    QCOMPARE(window.read(&fresh).pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(!fresh);
    QVERIFY(m_red.fill(Qt::magenta));
    // The damage notice comes after the repaint the server has done.
    QVERIFY(QTest::qWaitFor([&] { return window.read(&fresh).pixelColor(5, 5) == Qt::magenta; },
                            20000));
    // Holds the value from the last read() of the wait, the one that first returned magenta.
    QVERIFY(fresh);
    QVERIFY(m_red.fill(Qt::red));
}

// Minimised as a window manager does it: unmapped and WM_STATE Iconic.
void TestFrameSource::minimisedWindowIsHeld()
{
    QVERIFY(m_red.fill(Qt::red));
    FrameSource source(settingsFor("window", Target::RedWindow, QString(), quint32(getpid())), 0,
                       m_diagnostics);
    const CapturedFrame shown = source.captureFrame();
    QVERIFY(!shown.held);
    QCOMPARE(shown.image.pixelColor(5, 5), QColor(Qt::red));

    // Has to be set before the message comes. It also makes the case fail if the message never
    // arrives, so it checks the log as well.
    QTest::ignoreMessage(QtInfoMsg, "Screen recording target minimized; holding last frame, "
                                    "audio and timeline continue");
    QVERIFY(m_red.setMapped(false));
    // The value 3 is IconicState, followed by no icon window. Both changes are made before the
    // next captureFrame(), so the source does not see an unmapped window that is not yet
    // minimised.
    QVERIFY(m_server->setProperty(m_red.id(), "WM_STATE", "WM_STATE", {3, 0}));
    for (int tick = 0; tick < 3; ++tick) {
        const CapturedFrame held = source.captureFrame();
        QVERIFY(held.held);
        // The whole picture is compared, so a held frame has to be the last good one and not an
        // empty or partly read one.
        QCOMPARE(held.image, shown.image);
    }

    QTest::ignoreMessage(QtInfoMsg, "Screen recording target restored; waiting for a fresh frame");
    QTest::ignoreMessage(QtInfoMsg, "Screen recording fresh frames resumed; audio and timeline "
                                    "remained continuous");
    // The value 1 is NormalState.
    QVERIFY(m_server->setProperty(m_red.id(), "WM_STATE", "WM_STATE", {1, 0}));
    QVERIFY(m_red.setMapped(true));
    QVERIFY(m_red.fill(Qt::yellow));
    // Mapping alone does not end the hold; it lasts until a new picture has been read. Yellow
    // tells that picture from the held red one.
    QVERIFY(QTest::qWaitFor([&] { return !source.captureFrame().held; }, 20000));
    QCOMPARE(source.captureFrame().image.pixelColor(5, 5), QColor(Qt::yellow));
    QVERIFY(m_red.fill(Qt::red));
}

// Unmapped but not minimised: the window's pixmap cannot be named. Every tick
// counts the failure, the log has it once, with the window as it was, and
// the root read serves the ticks.
void TestFrameSource::unreadableWindowIsOneFailureRecord()
{
    QVERIFY(m_green.setMapped(false));
    // Maps the window again even when a check below returns early.
    const auto remap = qScopeGuard([&] { m_green.setMapped(true); });
    // A separate object, because the error count of 5 below must not include failures of other
    // cases.
    CaptureDiagnostics diagnostics;
    FrameSource source(settingsFor(QString(), Target::NoTarget, QString(), 0), m_green.id(),
                       diagnostics);
    logged.clear();
    qInstallMessageHandler(keepLine);
    // Covers an early return from the loop; on the normal path the handler has been reset before
    // and this changes nothing.
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(nullptr); });
    for (int tick = 0; tick < 5; ++tick)
        QVERIFY(!source.captureFrame().image.isNull());
    qInstallMessageHandler(nullptr);
    // The key joins phase, stage, X error and window. Error 8 is BadMatch, which the Composite
    // extension returns when a window that is not viewable is asked for its pixmap.
    const QString key = QStringLiteral("frame:pixmap:0x00000008:%1").arg(m_green.id());
    QCOMPARE(diagnostics.compositeErrors(), quint64(5));
    QCOMPARE(diagnostics.lastFailure(), key);
    // Five failures with the same key give five counts but a single record in the log.
    QCOMPARE(logged.filter(QStringLiteral("XComposite failure UTC")).size(), 1);
    QVERIFY(logged.filter(QStringLiteral("XComposite failure UTC")).first().contains(
        QStringLiteral("phase \"frame\" stage \"pixmap\" X error \"0x00000008\"")));
    // The window is valid but neither viewable nor minimised: it was unmapped without WM_STATE
    // being set to iconic, which sets it apart from the held case above.
    const QString window = QStringLiteral("Capture window %1 valid/viewable/minimized true false "
                                          "false mapState unmapped")
                               .arg(m_green.id());
    // Before the start-up and with the failure record.
    QCOMPARE(logged.filter(window).size(), 2);
    QVERIFY(!logged.filter(QStringLiteral("Capture root visual")).isEmpty());
    QVERIFY(!logged.filter(QStringLiteral("Capture backend \"X11-Root\"")).isEmpty());
}

int main(int argc, char **argv)
{
    // Declared first and so destroyed last, after the application and the test that use its
    // display.
    XvfbServer server;
    QString error;
    // setMonitors() runs only if the server started, and error then holds the message of the step
    // that failed. The two widths fill the root: 320 + 960 = 1280.
    const bool ready =
        server.start(QSize(1280, 480), &error)
        && server.setMonitors({{"LEFT", QRect(0, 0, 320, 480), true, false},
                               {"RIGHT", rightMonitor, false, true}},
                              &error);
    if (!ready) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Comes before the application and the test, whose windows and captures have to find this
    // server and not the user's display.
    server.exportForApplication("1");
    QCoreApplication app(argc, argv);
    TestFrameSource test(&server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_framesource.moc"

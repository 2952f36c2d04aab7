/*
 * Checks on a private X server which rectangles, screen index and logical region
 * ScreenCaptureSettings reports for monitors and windows. main starts the server before it builds
 * the QGuiApplication, then passes the server to the test object. Started with a switch instead,
 * the same executable becomes a second process that owns one window and prints its id.
 * initTestCase shows this process's window and launches that second process, and the window cases
 * share both. Cases that write a property on the shared window undo it through a scope guard, so
 * later cases meet it unchanged.
 */
#include "screencapture/screencapturesettings.h"
#include "xvfbserver.h"
#include "xvfbtestmain.h"

#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

// The target's rectangles, screen and logical region on a real X11 desktop: an
// Xvfb server of the test's own whose 2560x1080 root shows two monitors, the
// primary "LEFT" (640 wide, no output) and "RIGHT" at x 640 showing the one
// RandR output; and windows of this process and of another one.
class TestScreenCaptureDesktop : public QObject
{
    Q_OBJECT

public:
    explicit TestScreenCaptureDesktop(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void cleanupTestCase();

    void monitorTarget_data();
    void monitorTarget();
    void windowTarget_data();
    void windowTarget();
    void forgedProcessIdIsNotBelieved_data();
    void forgedProcessIdIsNotBelieved();
    void minimisedWindow_data();
    void minimisedWindow();
    void windowModeHasNoScreen();

private:
    ScreenCaptureSettings windowSettings(quint64 window, quint32 process) const;

    // Borrowed, not owned: main declares the server before the application and the test object, so
    // it is destroyed after both.
    XvfbServer *m_server;
    // Shown once in initTestCase and shared by the window cases. It goes away with the test
    // object, which main destroys before the QGuiApplication.
    std::unique_ptr<QRasterWindow> m_window;
    QProcess m_otherProcess;
    // X11 id printed by the helper process. 0 means none was read, and initTestCase refuses to go
    // on with it.
    quint64 m_otherWindow = 0;
};

namespace {

// Both windows lie inside RIGHT, which starts at x 640, and differ in position and size, so an
// answer for the wrong window can't compare equal. They don't overlap either: this one covers rows
// 100 to 339, the other rows 500 to 649.
const QRect ownWindowGeometry(700, 100, 320, 240);
const QRect otherWindowGeometry(1000, 500, 200, 150);
// initTestCase passes this as the helper's first argument and main compares argv[1] with it, so
// both sides must keep using the one constant.
constexpr const char *holdWindowSwitch = "--hold-window";

quint32 ownPid()
{
    return quint32(QCoreApplication::applicationPid());
}

// The other process of the window cases: shows one window on this display and
// prints its id, then lives until it is ended (or a minute has passed).
int holdWindow(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QRasterWindow window;
    window.setGeometry(otherWindowGeometry);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // Printed only after the window is exposed, so once the parent has the id the window is
    // already on the screen. On the failure path above nothing is printed, and the parent's wait
    // for output fails.
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    // stdout is a pipe to the parent here and therefore block buffered. Without the flush the id
    // would stay in the buffer while the event loop runs, and the parent would give up after its
    // 30 seconds.
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

// Builds what the other cases rely on. When a check fails here, Qt Test skips the test functions,
// so none of them runs with a missing window or helper.
void TestScreenCaptureDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    // Qt lists the primary screen first, so RIGHT is number 1. The screen index expected by the
    // monitorTarget rows depends on this order.
    QCOMPARE(screens.at(1)->name(), QStringLiteral("RIGHT"));

    m_window = std::make_unique<QRasterWindow>();
    m_window->setGeometry(ownWindowGeometry);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Runs in the child between fork and exec, and the setting survives the exec. If the test dies
    // before cleanupTestCase, the kernel kills the helper instead of leaving it to its one minute
    // timer.
    m_otherProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Launches this same binary. The child inherits the environment of this process, which is how
    // it reaches the same display.
    m_otherProcess.start(QCoreApplication::applicationFilePath(),
                         {QString::fromLatin1(holdWindowSwitch)});
    QVERIFY(m_otherProcess.waitForStarted(10000));
    QVERIFY(m_otherProcess.waitForReadyRead(30000));
    // The line break is trimmed off before the conversion. Text that isn't a number converts to 0,
    // which the next check rejects.
    m_otherWindow = m_otherProcess.readLine().trimmed().toULongLong();
    QVERIFY(m_otherWindow != 0);
}

void TestScreenCaptureDesktop::cleanupTestCase()
{
    // The helper's event loop wouldn't end by itself for up to a minute, so it is killed. The wait
    // lets QProcess collect it before the member is destroyed.
    m_otherProcess.kill();
    m_otherProcess.waitForFinished(5000);
}

// Leaves the region null, since window mode is judged by target and process alone.
ScreenCaptureSettings TestScreenCaptureDesktop::windowSettings(quint64 window,
                                                               quint32 process) const
{
    ScreenCaptureSettings settings;
    settings.mode = QStringLiteral("window");
    settings.target = window;
    settings.processId = process;
    return settings;
}

// The region is counted from the monitor's own corner, while targetRect and captureRect are
// desktop coordinates. A refused request is expected as a null rectangle, screen index -1 and a
// null logical region.
void TestScreenCaptureDesktop::monitorTarget_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("theOutput");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<QRect>("targetRect");
    QTest::addColumn<QRect>("captureRect");
    QTest::addColumn<int>("screenIndex");
    QTest::addColumn<QRectF>("logicalRegion");

    const QRect right(640, 0, 1920, 1080);
    QTest::newRow("screen") << "screen" << true << QRect() << right << right << 1
                            << QRectF(0, 0, 1920, 1080);
    // RIGHT starts at x 640, so region x 100 becomes 640 + 100 = 740 on the desktop. The logical
    // region stays at 100, as it is relative to the screen and this test has no scaling.
    QTest::newRow("region") << "region" << true << QRect(100, 50, 300, 200) << right
                            << QRect(740, 50, 300, 200) << 1 << QRectF(100, 50, 300, 200);
    QTest::newRow("region 2x2 at the origin")
        << "region" << true << QRect(0, 0, 2, 2) << right << QRect(640, 0, 2, 2) << 1
        << QRectF(0, 0, 2, 2);
    // The largest offsets that still fit: 1620 + 300 = 1920 and 880 + 200 = 1080, exactly the
    // monitor's size. On the desktop x is 640 + 1620 = 2260.
    QTest::newRow("region touching right and bottom edges")
        << "region" << true << QRect(1620, 880, 300, 200) << right << QRect(2260, 880, 300, 200)
        << 1 << QRectF(1620, 880, 300, 200);
    QTest::newRow("whole monitor as region") << "region" << true << QRect(0, 0, 1920, 1080)
                                             << right << right << 1 << QRectF(0, 0, 1920, 1080);
    // 1621 + 300 = 1921 exceeds the width of 1920 by one. The region is refused as a whole, not
    // clipped, yet targetRect still reports the monitor.
    QTest::newRow("region one pixel beyond the right edge")
        << "region" << true << QRect(1621, 880, 300, 200) << right << QRect() << -1 << QRectF();
    QTest::newRow("region one pixel beyond the bottom edge")
        << "region" << true << QRect(1620, 881, 300, 200) << right << QRect() << -1 << QRectF();
    QTest::newRow("not an output") << "screen" << false << QRect() << QRect() << QRect() << -1
                                   << QRectF();
    // The target is a real output, so only the capital letter makes this fail: modes are compared
    // case-sensitively, and even targetRect is null for an unknown one.
    QTest::newRow("Screen is no mode") << "Screen" << true << QRect() << QRect() << QRect() << -1
                                       << QRectF();
}

void TestScreenCaptureDesktop::monitorTarget()
{
    QFETCH(QString, mode);
    QFETCH(bool, theOutput);
    QFETCH(QRect, region);
    QFETCH(QRect, targetRect);
    QFETCH(QRect, captureRect);
    QFETCH(int, screenIndex);
    QFETCH(QRectF, logicalRegion);

    ScreenCaptureSettings settings;
    settings.mode = mode;
    // The root window is an X11 id of this display, but no RandR output.
    settings.target = theOutput ? m_server->outputId() : m_server->rootWindow();
    settings.region = region;
    QCOMPARE(settings.targetRect(), targetRect);
    QCOMPARE(settings.captureRect(), captureRect);
    QCOMPARE(settings.screenIndex(), screenIndex);
    QCOMPARE(settings.logicalRegion(), logicalRegion);
}

// Rows hold names, which windowTarget turns into ids and process numbers. A window counts as found
// only if it exists and belongs to the process named with it, so each live window also appears
// with the wrong process.
void TestScreenCaptureDesktop::windowTarget_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("process");
    QTest::addColumn<QRect>("targetRect");

    QTest::newRow("own window") << "own" << "own" << ownWindowGeometry;
    QTest::newRow("own window, wrong process") << "own" << "other" << QRect();
    QTest::newRow("another process's window") << "other" << "own" << QRect();
    QTest::newRow("that process's window") << "other" << "other" << otherWindowGeometry;
    QTest::newRow("destroyed window") << "destroyed" << "own" << QRect();
    QTest::newRow("root window") << "root" << "own" << QRect();
    // Beyond 32 bits no X11 id exists, whatever the low bits name.
    QTest::newRow("own window id plus 2^32") << "own+2^32" << "own" << QRect();
}

void TestScreenCaptureDesktop::windowTarget()
{
    QFETCH(QString, window);
    QFETCH(QString, process);
    QFETCH(QRect, targetRect);

    const quint64 ownWindow = m_window->winId();
    // An id of 0x200003 would become 0x100200003 in the last entry: its low 32 bits still name the
    // live window, so a lookup that cut the id to 32 bits would wrongly find it. A misspelt name
    // in a row yields 0 from value(), which isValid() refuses.
    const QHash<QString, quint64> windows{{"own", ownWindow},
                                          {"other", m_otherWindow},
                                          {"destroyed", m_server->destroyedWindowId()},
                                          {"root", m_server->rootWindow()},
                                          {"own+2^32", ownWindow | (quint64(1) << 32)}};
    const quint32 pid = process == "own" ? ownPid() : quint32(m_otherProcess.processId());
    const ScreenCaptureSettings settings = windowSettings(windows.value(window), pid);
    // Holds for the destroyed and root windows too: validity looks at the fields alone, and
    // whether the window exists is a separate question.
    QVERIFY(settings.isValid());
    QCOMPARE(settings.targetRect(), targetRect);
    // A window is captured whole, so both rectangles agree. The region plays no part.
    QCOMPARE(settings.captureRect(), targetRect);
    QCOMPARE(settings.isTargetWindowPresent(), !targetRect.isNull());
}

// Both rows run with the property naming the helper. Asking as the helper must find nothing, and
// asking as the real creator must still find the window.
void TestScreenCaptureDesktop::forgedProcessIdIsNotBelieved_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QRect>("targetRect");
    QTest::newRow("the process it claims") << "other" << QRect();
    QTest::newRow("the process that made it") << "own" << ownWindowGeometry;
}

// The server knows which client made a window: a _NET_WM_PID naming another
// process does not hand the window over to it.
void TestScreenCaptureDesktop::forgedProcessIdIsNotBelieved()
{
    QFETCH(QString, process);
    QFETCH(QRect, targetRect);
    const quint32 window = quint32(m_window->winId());
    const quint32 other = quint32(m_otherProcess.processId());
    QVERIFY(m_server->setProperty(window, "_NET_WM_PID", "CARDINAL", {other}));
    // Set up once the property has changed. A failing QCOMPARE returns from the function early,
    // and the guard still puts the true process id back for the cases that follow.
    const auto restore = qScopeGuard([&] {
        m_server->setProperty(window, "_NET_WM_PID", "CARDINAL", {ownPid()});
    });
    const ScreenCaptureSettings settings =
        windowSettings(window, process == "own" ? ownPid() : other);
    QCOMPARE(settings.targetRect(), targetRect);
    QCOMPARE(settings.isTargetWindowPresent(), !targetRect.isNull());
}

void TestScreenCaptureDesktop::minimisedWindow_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArrayList>("values");
    QTest::addColumn<bool>("minimised");

    // WM_STATE values are numbers (1 normal, 3 iconic), _NET_WM_STATE atoms.
    QTest::newRow("WM_STATE normal") << QByteArray("WM_STATE") << QByteArray("WM_STATE")
                                     << QByteArrayList{"1", "0"} << false;
    QTest::newRow("WM_STATE iconic") << QByteArray("WM_STATE") << QByteArray("WM_STATE")
                                     << QByteArrayList{"3", "0"} << true;
    // The same value 3 as in the iconic row, but stored under the type CARDINAL. It must be
    // ignored, so the property's type is checked along with its value.
    QTest::newRow("iconic, but of another type") << QByteArray("WM_STATE")
                                                 << QByteArray("CARDINAL")
                                                 << QByteArrayList{"3", "0"} << false;
    // The hidden atom comes second, so the whole list has to be searched and not just its first
    // entry.
    QTest::newRow("hidden after another state")
        << QByteArray("_NET_WM_STATE") << QByteArray("ATOM")
        << QByteArrayList{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_HIDDEN"} << true;
    QTest::newRow("other states only") << QByteArray("_NET_WM_STATE") << QByteArray("ATOM")
                                       << QByteArrayList{"_NET_WM_STATE_ABOVE"} << false;
}

// What a window manager records of a minimised window.
void TestScreenCaptureDesktop::minimisedWindow()
{
    QFETCH(QByteArray, property);
    QFETCH(QByteArray, type);
    QFETCH(QByteArrayList, values);
    QFETCH(bool, minimised);

    const quint32 window = quint32(m_window->winId());
    QList<quint32> numbers;
    // Atoms have no fixed numbers, so their names are looked up on the running server. Other types
    // hold plain decimal text, such as "3" becoming 3.
    for (const QByteArray &value : values)
        numbers.append(type == "ATOM" ? m_server->atom(value.constData()) : value.toUInt());
    QVERIFY(m_server->setProperty(window, property.constData(), type.constData(), numbers));
    // Each row starts without the property of the row before. A leftover iconic state would also
    // give windowModeHasNoScreen a null rectangle.
    const auto restore = qScopeGuard([&] {
        m_server->deleteProperty(window, property.constData());
    });

    const ScreenCaptureSettings settings = windowSettings(window, ownPid());
    // Minimised gives null rectangles like a destroyed window does. Only isTargetWindowPresent()
    // tells the two apart.
    QCOMPARE(settings.targetRect(), minimised ? QRect() : ownWindowGeometry);
    QCOMPARE(settings.captureRect(), minimised ? QRect() : ownWindowGeometry);
    // Minimised, the window is still there to come back.
    QVERIFY(settings.isTargetWindowPresent());
}

// The window lies wholly inside RIGHT and has a rectangle, yet screen index and logical region
// stay empty, because they are answered for monitor modes only.
void TestScreenCaptureDesktop::windowModeHasNoScreen()
{
    const ScreenCaptureSettings settings = windowSettings(m_window->winId(), ownPid());
    QCOMPARE(settings.targetRect(), ownWindowGeometry);
    QCOMPARE(settings.screenIndex(), -1);
    QVERIFY(settings.logicalRegion().isNull());
}

int main(int argc, char **argv)
{
    // Decided before any server is created: the helper has to join the display of the test that
    // launched it, not start one of its own.
    if (argc > 1 && qstrcmp(argv[1], holdWindowSwitch) == 0)
        return holdWindow(argc, argv);

    XvfbServer server;
    // The two monitors fill the root side by side, 640 + 1920 = 2560. This must come before the
    // QGuiApplication, which connects to its display while it is constructed.
    if (!startOwnMonitors(server, QSize(2560, 1080),
                          {{"LEFT", QRect(0, 0, 640, 1080), true, false},
                           {"RIGHT", QRect(640, 0, 1920, 1080), false, true}}))
        return 1;
    QGuiApplication app(argc, argv);
    TestScreenCaptureDesktop test(&server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screencapturedesktop.moc"

#include "casemanagerharness.h"
#include "desktoptestmain.h"
#include "screengrab.h"

#include <QApplication>
#include <QDebug>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// Two monitors of different sizes side by side, as the window manager shows them.
const QRect LeftMonitor(0, 0, 1280, 800);
const QRect RightMonitor(1280, 0, 1440, 900);
// The window manager answers a maximise or a move in its own time; under a loaded machine
// that is well beyond QTest's default five seconds.
constexpr int WindowManagerMs = 20000;

QScreen *screenAt(const QRect &monitor)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry() == monitor)
            return screen;
    return nullptr;
}

} // namespace

// The main window moved between two monitors, under a window manager: a
// maximised window fills the monitor it lands on, a normal one is left as it
// is, and a move while the window re-maximises does not start another.
class TestMainWindowScreens : public QObject
{
    Q_OBJECT

public:
    explicit TestMainWindowScreens(XvfbServer *) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void maximisedWindowFillsTheNewMonitor();
    void normalWindowStaysAsItIs();
    void moveDuringRemaximiseIgnored();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QObject *remaximizeRequest() const
    {
        return window()->findChild<QObject *>(QStringLiteral("screenRemaximizeRequest"));
    }
    bool fills(const QRect &monitor) const;

    std::unique_ptr<CaseManagerHarness> m_harness;
    QScreen *m_left = nullptr;
    QScreen *m_right = nullptr;
};

void TestMainWindowScreens::initTestCase()
{
    m_left = screenAt(LeftMonitor);
    m_right = screenAt(RightMonitor);
    QVERIFY2(m_left && m_right, "the two monitors are not the application's screens");
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
    QVERIFY(remaximizeRequest());
}

void TestMainWindowScreens::cleanupTestCase()
{
    m_harness.reset();
}

// Each case starts from a normal window on the left monitor.
void TestMainWindowScreens::init()
{
    QTRY_VERIFY_WITH_TIMEOUT(!window()->property("screenRemaximizeInProgress").toBool(),
                             WindowManagerMs);
    window()->showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(window()->visibility(), QWindow::Windowed, WindowManagerMs);
    window()->setGeometry(QRect(LeftMonitor.topLeft() + QPoint(10, 10), QSize(1250, 700)));
    QTRY_VERIFY2_WITH_TIMEOUT(LeftMonitor.contains(window()->geometry()),
                              qPrintable(QDebug::toString(window()->geometry())),
                              WindowManagerMs);
    QTRY_COMPARE(window()->screen(), m_left);
}

bool TestMainWindowScreens::fills(const QRect &monitor) const
{
    return window()->visibility() == QWindow::Maximized && window()->geometry() == monitor;
}

void TestMainWindowScreens::maximisedWindowFillsTheNewMonitor()
{
    window()->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(fills(LeftMonitor), WindowManagerMs);
    // The window system moves the maximised window to the other monitor.
    window()->setScreen(m_right);
    QTRY_VERIFY_WITH_TIMEOUT(fills(RightMonitor), WindowManagerMs);
    QCOMPARE(window()->screen(), m_right);
    QVERIFY(!grabScreenTo(QStringLiteral(TEST_ARTIFACTS), "window-remaximised-right",
                         int(QGuiApplication::screens().indexOf(m_right)))
                .isNull());
}

void TestMainWindowScreens::normalWindowStaysAsItIs()
{
    const QRect before = window()->geometry();
    window()->setScreen(m_right);
    QCOMPARE(remaximizeRequest()->property("running").toBool(), false);
    QVERIFY(!window()->property("screenRemaximizeInProgress").toBool());
    QCOMPARE(window()->visibility(), QWindow::Windowed);
    QCOMPARE(window()->geometry(), before);
}

void TestMainWindowScreens::moveDuringRemaximiseIgnored()
{
    window()->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(fills(LeftMonitor), WindowManagerMs);
    window()->setScreen(m_right);
    QTRY_VERIFY(window()->property("screenRemaximizeInProgress").toBool());
    window()->setScreen(m_left);
    QCOMPARE(remaximizeRequest()->property("running").toBool(), false);
    // The move that started it wins.
    QTRY_VERIFY_WITH_TIMEOUT(fills(RightMonitor)
                                 && !window()->property("screenRemaximizeInProgress").toBool()
                                 && !remaximizeRequest()->property("running").toBool(),
                             WindowManagerMs);
    QCOMPARE(window()->screen(), m_right);
}

int main(int argc, char *argv[])
{
    return runOnOwnMonitors<TestMainWindowScreens, QApplication>(
        argc, argv, QSize(2720, 900),
        {{"LEFT", LeftMonitor, true, true}, {"RIGHT", RightMonitor, false, false}});
}

#include "tst_mainwindowscreens.moc"

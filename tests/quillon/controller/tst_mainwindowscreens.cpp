#include "casemanagerharness.h"
#include "desktoptestmain.h"
#include "screengrab.h"

#include <QApplication>
#include <QDebug>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QTimer>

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
    bool remaximising() const { return window()->property("screenRemaximizeInProgress").toBool(); }
    void moveMaximisedToTheRight();
    QByteArray state() const;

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
    // A re-maximise the last case asked for may still be due: it would maximise this one.
    QTRY_VERIFY_WITH_TIMEOUT(!remaximizeRequest()->property("running").toBool()
                                 && !remaximising(),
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

QByteArray TestMainWindowScreens::state() const
{
    return QDebug::toString(window()->visibility()).toUtf8() + ' '
           + QDebug::toString(window()->geometry()).toUtf8() + " on "
           + window()->screen()->name().toUtf8() + ", re-maximise "
           + (remaximising() ? "in progress" : "idle")
           + (remaximizeRequest()->property("running").toBool() ? ", requested" : "");
}

// The window system moves the maximised window to the right monitor. A configure event of
// the earlier maximise, coming in late, gives the window its left monitor back, as the
// window's geometry says; the move is then made again, until the window re-maximises.
void TestMainWindowScreens::moveMaximisedToTheRight()
{
    const auto again = connect(window(), &QWindow::screenChanged, this, [this](QScreen *screen) {
        if (screen != m_right)
            QTimer::singleShot(0, this, [this] {
                if (!remaximising())
                    window()->setScreen(m_right);
            });
    });
    window()->setScreen(m_right);
    QTRY_VERIFY2_WITH_TIMEOUT(remaximising(), state().constData(), WindowManagerMs);
    disconnect(again);
}

void TestMainWindowScreens::maximisedWindowFillsTheNewMonitor()
{
    window()->showMaximized();
    QTRY_VERIFY2_WITH_TIMEOUT(fills(LeftMonitor), state().constData(), WindowManagerMs);
    moveMaximisedToTheRight();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(fills(RightMonitor), state().constData(), WindowManagerMs);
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
    QVERIFY(!remaximising());
    QCOMPARE(window()->visibility(), QWindow::Windowed);
    QCOMPARE(window()->geometry(), before);
}

void TestMainWindowScreens::moveDuringRemaximiseIgnored()
{
    window()->showMaximized();
    QTRY_VERIFY2_WITH_TIMEOUT(fills(LeftMonitor), state().constData(), WindowManagerMs);
    moveMaximisedToTheRight();
    if (QTest::currentTestFailed())
        return;
    window()->setScreen(m_left);
    QCOMPARE(remaximizeRequest()->property("running").toBool(), false);
    // The move that started it wins.
    QTRY_VERIFY2_WITH_TIMEOUT(fills(RightMonitor)
                                  && !remaximising()
                                  && !remaximizeRequest()->property("running").toBool(),
                              state().constData(), WindowManagerMs);
    QCOMPARE(window()->screen(), m_right);
}

int main(int argc, char *argv[])
{
    return runOnOwnMonitors<TestMainWindowScreens, QApplication>(
        argc, argv, QSize(2720, 900),
        {{"LEFT", LeftMonitor, true, true}, {"RIGHT", RightMonitor, false, false}});
}

#include "tst_mainwindowscreens.moc"

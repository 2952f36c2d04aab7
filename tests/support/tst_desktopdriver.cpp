/*
 * Drives the real pointer and keyboard of a test display through DesktopDriver and checks what
 * arrives at a window. All cases share one driver and one RecordingWindow, made active before the
 * first case. init moves the pointer out and empties the record, then a case acts and waits for
 * the events, which reach the window some time after the driver returns. Targets and recorded
 * positions are both in screen coordinates, so they compare directly.
 */
#include "desktopdriver.h"
#include "desktoptestmain.h"

#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The window covers columns 100 to 399 and rows 100 to 299, so Outside lies above and to the left
// of it.
const QRect WindowGeometry(100, 100, 300, 200);
const QPoint Outside(20, 20);

// What a window under the driven pointer and keyboard was told, in order.
struct Seen
{
    QEvent::Type type;
    QPoint position;
    Qt::MouseButton button;
    int key;
    Qt::KeyboardModifiers modifiers;
    // A wheel turn's vertical angle, in eighths of a degree.
    int wheelDelta;
};

class RecordingWindow : public QRasterWindow
{
public:
    QList<Seen> seen;

    // The presses and releases only, moves left out.
    QList<Seen> clicks() const
    {
        // MouseMove is the one type dropped, so a MouseButtonDblClick stays in and
        // doubleClickIsTakenAsOne can check its button and position too.
        QList<Seen> found;
        for (const Seen &event : seen)
            if (event.type != QEvent::MouseMove)
                found << event;
        return found;
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { record(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { record(event); }
    void mouseMoveEvent(QMouseEvent *event) override { record(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { record(event); }
    void wheelEvent(QWheelEvent *event) override
    {
        // A wheel event has no button or key, so those fields stay neutral. toPoint rounds the
        // fractional position for comparison with a QPoint.
        seen << Seen{
            event->type(),          event->globalPosition().toPoint(), Qt::NoButton, 0, {},
            event->angleDelta().y()};
    }
    // The modifier keys of a chord are left out.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Control)
            seen << Seen{event->type(), {}, Qt::NoButton, event->key(), event->modifiers(), 0};
    }

private:
    // Takes the global position because the cases build their targets from WindowGeometry, not
    // from window coordinates.
    void record(QMouseEvent *event)
    {
        seen << Seen{event->type(), event->globalPosition().toPoint(), event->button(), 0, {}, 0};
    }
};

} // namespace

// The driver against a window of the test's own on a display that openbox manages.
class TestDesktopDriver : public QObject
{
    Q_OBJECT

public:
    explicit TestDesktopDriver(XvfbServer &server) : m_driver(server.displayName()) {}

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void moveLeavesThePointerThere();
    void moveToWherePointerIs();
    void clickReachesTheWindow_data();
    void clickReachesTheWindow();
    void dragPressesMovesAndReleases();
    void doubleClickIsTakenAsOne();
    void wheelTurnsByNotches_data();
    void wheelTurnsByNotches();
    void keysArriveInOrder();
    void pressNotTakenIsReleased();
    void missingXdotoolIsAnError();

private:
    DesktopDriver m_driver;
    std::unique_ptr<RecordingWindow> m_window;
};

void TestDesktopDriver::initTestCase()
{
    m_window = std::make_unique<RecordingWindow>();
    // Without the window manager's frame the window lies where it was put.
    m_window->setFlags(Qt::Window | Qt::FramelessWindowHint);
    m_window->setGeometry(WindowGeometry);
    m_window->show();
    m_window->requestActivate();
    // Key events go to the active window, so no case may start before this one is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Each case brings the pointer into the window from outside, as a person's comes, and to
// another place than the last: a window takes no move to where it last saw the pointer.
void TestDesktopDriver::init()
{
    // The order matters: the move comes first, then its events and late ones from the case before
    // are delivered, and only then is the record cleared. Cleared earlier, it could fill again
    // with events the next case did not cause.
    QVERIFY2(m_driver.moveTo(Outside), qPrintable(m_driver.error()));
    QCoreApplication::processEvents();
    m_window->seen.clear();
}

void TestDesktopDriver::cleanupTestCase()
{
    // Destroys the window once the cases are done instead of leaving it to the test object's
    // destructor.
    m_window.reset();
}

void TestDesktopDriver::moveLeavesThePointerThere()
{
    const QPoint target = WindowGeometry.topLeft() + QPoint(20, 30);
    QVERIFY2(m_driver.moveTo(target), qPrintable(m_driver.error()));
    // Asked of the X server itself.
    QCOMPARE(QCursor::pos(), target);
    // Waits for the last entry to be at the target, since moves at other places may be recorded
    // before it.
    QTRY_VERIFY(!m_window->seen.isEmpty() && m_window->seen.last().position == target);
    QCOMPARE(m_window->seen.last().type, QEvent::MouseMove);
}

// xdotool alone would wait for the pointer to move for ever.
void TestDesktopDriver::moveToWherePointerIs()
{
    // init has already put the pointer at Outside, so this move covers no distance and must still
    // return with success.
    QVERIFY2(m_driver.moveTo(Outside), qPrintable(m_driver.error()));
    QCOMPARE(QCursor::pos(), Outside);
}

void TestDesktopDriver::clickReachesTheWindow_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("middle") << Qt::MiddleButton;
    QTest::newRow("right") << Qt::RightButton;
}

void TestDesktopDriver::clickReachesTheWindow()
{
    QFETCH(Qt::MouseButton, button);
    const QPoint target = WindowGeometry.topLeft() + QPoint(50, 60);
    QVERIFY2(m_driver.click(target, button), qPrintable(m_driver.error()));
    // Press and release arrive separately, so the case waits for both before it copies the list.
    QTRY_COMPARE(m_window->clicks().size(), 2);
    const QList<Seen> clicks = m_window->clicks();
    QCOMPARE(clicks.at(0).type, QEvent::MouseButtonPress);
    QCOMPARE(clicks.at(1).type, QEvent::MouseButtonRelease);
    for (const Seen &event : clicks) {
        QCOMPARE(event.button, button);
        QCOMPARE(event.position, target);
    }
}

void TestDesktopDriver::dragPressesMovesAndReleases()
{
    const QPoint from = WindowGeometry.topLeft() + QPoint(20, 20);
    const QPoint to = WindowGeometry.topLeft() + QPoint(200, 150);
    QVERIFY2(m_driver.drag(from, to), qPrintable(m_driver.error()));
    QTRY_COMPARE(m_window->clicks().size(), 2);
    const QList<Seen> clicks = m_window->clicks();
    QCOMPARE(clicks.at(0).position, from);
    QCOMPARE(clicks.at(1).position, to);
    // Press and release alone would not prove a drag: a move with the pointer at the end point
    // must have been seen as well.
    const auto movedThere = std::find_if(m_window->seen.cbegin(), m_window->seen.cend(),
                                         [&to](const Seen &event) {
                                             return event.type == QEvent::MouseMove
                                                    && event.position == to;
                                         });
    QVERIFY(movedThere != m_window->seen.cend());
}

// The toolkit, not the test, decides whether two clicks make a double click.
void TestDesktopDriver::doubleClickIsTakenAsOne()
{
    const QPoint target = WindowGeometry.topLeft() + QPoint(70, 40);
    QVERIFY2(m_driver.doubleClick(target), qPrintable(m_driver.error()));
    // A lambda because QTRY_COMPARE evaluates its expression again on each try and needs a fresh
    // count.
    const auto doubleClicks = [this] {
        return std::count_if(m_window->seen.cbegin(), m_window->seen.cend(),
                             [](const Seen &event) {
                                 return event.type == QEvent::MouseButtonDblClick;
                             });
    };
    QTRY_COMPARE(doubleClicks(), 1);
    const QList<Seen> clicks = m_window->clicks();
    QCOMPARE(clicks.last().type, QEvent::MouseButtonRelease);
    for (const Seen &event : clicks) {
        QCOMPARE(event.button, Qt::LeftButton);
        QCOMPARE(event.position, target);
    }
}

void TestDesktopDriver::wheelTurnsByNotches_data()
{
    QTest::addColumn<int>("steps");
    // Positive steps turn the wheel up and negative ones down, the sign angleDelta uses.
    QTest::newRow("up") << 3;
    QTest::newRow("down") << -2;
}

void TestDesktopDriver::wheelTurnsByNotches()
{
    QFETCH(int, steps);
    const QPoint target = WindowGeometry.topLeft() + QPoint(120, 90);
    QVERIFY2(m_driver.wheel(target, steps), qPrintable(m_driver.error()));
    // Adds up the angles, so it makes no difference whether the notches arrive as several events
    // or as fewer, larger ones.
    const auto turned = [this] {
        int angle = 0;
        for (const Seen &event : m_window->seen)
            angle += event.type == QEvent::Wheel ? event.wheelDelta : 0;
        return angle;
    };
    // One notch is 15 degrees.
    QTRY_COMPARE(turned(), steps * 120);
    for (const Seen &event : m_window->seen) {
        if (event.type == QEvent::Wheel)
            QCOMPARE(event.position, target);
    }
}

void TestDesktopDriver::keysArriveInOrder()
{
    QVERIFY2(m_driver.keys({QStringLiteral("a"), QStringLiteral("ctrl+b"),
                            QStringLiteral("Escape"), QStringLiteral("Return")}),
             qPrintable(m_driver.error()));
    // Key releases are not recorded and neither is the press of Control, so four entries stand for
    // the four requests.
    QTRY_COMPARE(m_window->seen.size(), 4);
    const QList<int> keys{Qt::Key_A, Qt::Key_B, Qt::Key_Escape, Qt::Key_Return};
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(m_window->seen.at(i).type, QEvent::KeyPress);
        QCOMPARE(m_window->seen.at(i).key, keys.at(i));
        // Index 1 is "ctrl+b", the only request with a modifier.
        QCOMPARE(m_window->seen.at(i).modifiers,
                 i == 1 ? Qt::KeyboardModifiers(Qt::ControlModifier) : Qt::NoModifier);
    }
}

void TestDesktopDriver::pressNotTakenIsReleased()
{
    const QPoint from = WindowGeometry.topLeft() + QPoint(20, 20);
    // The first callback keeps answering false and the second would answer true, so the drag can
    // fail only at the press. The error text checked next confirms that stage.
    QVERIFY(!m_driver.dragHandedOver(from, from + QPoint(30, 0), [] { return false; },
                                     [] { return true; }, 200));
    QVERIFY2(m_driver.error().contains(QStringLiteral("did not take the press")),
             qPrintable(m_driver.error()));
    // The button must not stay down after the failure, or it would disturb later cases. The
    // release at the starting point shows that the pointer was not dragged on.
    QTRY_COMPARE(m_window->clicks().size(), 2);
    QCOMPARE(m_window->clicks().last().type, QEvent::MouseButtonRelease);
    QCOMPARE(m_window->clicks().last().position, from);
}

void TestDesktopDriver::missingXdotoolIsAnError()
{
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    const bool moved = m_driver.moveTo(WindowGeometry.topLeft());
    // Put back before any check, because a failing QVERIFY returns at once and would leave the
    // later cases without a usable PATH.
    qputenv("PATH", path);
    QVERIFY(!moved);
    QVERIFY2(m_driver.error().startsWith(QStringLiteral("xdotool mousemove")),
             qPrintable(m_driver.error()));
}

// QTEST_MAIN would default-construct the test object, but this one needs the XvfbServer whose
// display it drives.
int main(int argc, char **argv)
{
    return runOnOwnDesktop<TestDesktopDriver>(argc, argv);
}

#include "tst_desktopdriver.moc"

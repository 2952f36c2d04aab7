/*
 * Checks that a window without a system frame can still be resized, maximised, minimised and
 * closed through its own controls, and that the window manager really carried the request out.
 * init() loads the inline document in a new window at a known place before each data row. The
 * tests then name points in window coordinates, which onScreen() turns into screen coordinates for
 * the driver, and compare what the X server reports with what the Qt window reports. The two learn
 * of a change at different times, so results are mostly waited for rather than read at once.
 */
#include "desktopdriver.h"
#include "desktoptestmain.h"
#include "qmlrendering.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// A frameless window as the review window lays one out: the controls in its title row and
// the resize area over its whole content, above everything else.
const QByteArray Document = R"(
import QtQuick
Rectangle {
    id: content
    color: "#0A182B"
    property int lastButton: Qt.NoButton
    property int presses: 0
    property bool refuseClose: false
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => { content.lastButton = mouse.button; ++content.presses }
    }
    Connections {
        target: content.Window.window
        function onClosing(close) { close.accepted = !content.refuseClose }
    }
    WindowControls {
        objectName: "controls"
        x: 16; y: 8
        targetWindow: content.Window.window
        closeToolTipText: "Close review"
    }
    FramelessResizeArea {
        objectName: "resizeArea"
        z: 1000
        targetWindow: content.Window.window
    }
}
)";

const QSize ScreenSize(1024, 768);
const QSize WindowSize(400, 300);
const QPoint WindowPlace(200, 150);
// Both parts are non-zero and differ, so a side zone that followed the wrong axis, or both axes,
// would give a wrong rectangle.
const QPoint Drag(30, 20);
// The buttons' centres in the window.
const QPoint MinimizeButton(30, 22);
const QPoint MaximizeButton(62, 22);
const QPoint CloseButton(94, 22);
// In the border band, on no button, and well inside.
const QPoint LeftBorder(3, 150);
const QPoint Inside(200, 150);
const QString MaximizeName = QStringLiteral("windowMaximizeButton");

// Where a drag from each edge set leaves a window's rectangle.
QRect resizedBy(const QRect &start, Qt::Edges edges, const QPoint &drag)
{
    // QRect's setters move one side and leave the opposite one in place, so the size changes too.
    // Dragging the top-left corner of 400 x 300 at (200, 150) by (30, 20) gives 370 x 280 at (230,
    // 170); the bottom-right corner gives 430 x 320 at the old place.
    QRect end = start;
    if (edges & Qt::LeftEdge)
        end.setLeft(start.left() + drag.x());
    if (edges & Qt::RightEdge)
        end.setRight(start.right() + drag.x());
    if (edges & Qt::TopEdge)
        end.setTop(start.top() + drag.y());
    if (edges & Qt::BottomEdge)
        end.setBottom(start.bottom() + drag.y());
    return end;
}

// An icon pixel lit by either tint of the buttons, not the dark fills behind them.
bool lit(const QImage &image, const QPoint &point)
{
    const QColor colour = image.pixelColor(point);
    // The brightest channel decides, so a tint counts whatever its hue. The content's own #0A182B
    // reaches only 0x2B and is dark by this measure.
    return std::max({colour.red(), colour.green(), colour.blue()}) > 0xB0;
}

} // namespace

// A frameless window under openbox on an Xvfb display of the test's own, driven by the real
// pointer; what the window manager did is read back from the X server.
class TestFramelessWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestFramelessWindow(XvfbServer &server)
        : m_server(server), m_driver(server.displayName())
    {
    }

private slots:
    void init();
    void cleanup();
    void zoneDragResizesFromItsEdges_data();
    void zoneDragResizesFromItsEdges();
    void otherButtonsReachContent_data();
    void otherButtonsReachContent();
    void maximisedOrFullScreenHasNoZones_data();
    void maximisedOrFullScreenHasNoZones();
    void minimiseHandsTheWindowToTheManager();
    void closeAsksTheClosingHandler_data();
    void closeAsksTheClosingHandler();
    void withoutWindowButtonsOnlyExplain();

private:
    QQuickView &view() { return m_rendering->view(); }
    quint32 windowId() { return quint32(view().winId()); }
    // Asks the X server rather than Qt, whose own geometry may still be the requested one while
    // the window manager has not acted yet.
    QRect systemGeometry() { return m_server.windowGeometry(windowId()); }
    // Reads the window's place on each call: LeftBorder is screen point (203, 300) at first, but
    // (3, 150) once the window is maximised to (0, 0).
    QPoint onScreen(const QPoint &point) { return systemGeometry().topLeft() + point; }
    bool hasState(const char *state);
    QQuickItem *maximizeButton() const { return m_rendering->item(MaximizeName); }
    // Whether the middle button shows the restore face: its icon, tip and drawing.
    void expectRestoreFace(bool restore, const QString &grabName);
    bool clickAt(const QPoint &point, Qt::MouseButton button = Qt::LeftButton);
    void expectTipOf(const QString &button, const QPoint &centre, const QString &text);

    XvfbServer &m_server;
    DesktopDriver m_driver;
    std::unique_ptr<QmlRendering> m_rendering;
};

void TestFramelessWindow::init()
{
    m_rendering = std::make_unique<QmlRendering>(QStringLiteral("chrome"), WindowSize);
    view().setFlags(Qt::Window | Qt::FramelessWindowHint);
    view().setPosition(WindowPlace);
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&view()));
    // An active window need not be in place yet. Later expectations start from this rectangle, so
    // the test goes no further until the server reports it.
    QTRY_COMPARE(systemGeometry(), QRect(WindowPlace, WindowSize));
    // The display outlasts the single test and the pointer stays where it was left; parking it
    // here keeps a button from starting hovered.
    QVERIFY2(m_driver.moveTo(onScreen(Inside)), qPrintable(m_driver.error()));
}

void TestFramelessWindow::cleanup()
{
    m_rendering.reset();
}

bool TestFramelessWindow::hasState(const char *state)
{
    return m_server.property(windowId(), "_NET_WM_STATE").contains(m_server.atom(state));
}

bool TestFramelessWindow::clickAt(const QPoint &point, Qt::MouseButton button)
{
    // The outcome is returned, not checked here, because a failing QVERIFY leaves only the
    // function it stands in; the caller's QVERIFY can then end the test itself.
    if (m_driver.click(onScreen(point), button))
        return true;
    qWarning("%s", qPrintable(m_driver.error()));
    return false;
}

void TestFramelessWindow::expectRestoreFace(bool restore, const QString &grabName)
{
    const QString icon = restore ? QStringLiteral("qrc:/svg/window-restore.svg")
                                 : QStringLiteral("qrc:/svg/window-square.svg");
    QTRY_COMPARE(maximizeButton()->property("iconSource").toString(), icon);
    QCOMPARE(maximizeButton()->property("toolTipText").toString(),
             restore ? QStringLiteral("Restore window") : QStringLiteral("Maximize window"));
    const QImage image = m_rendering->grabSettled(grabName);
    // The 14-pixel icon's corner in the window: the square's left side runs down from row 1,
    // the restore face's front window only from row 4, and its right side at column 9.
    const QPoint icon0 = MaximizeButton - QPoint(7, 7);
    // With the button's centre at (62, 22) the icon starts at (55, 15). Pixel (1, 2), at (56, 17),
    // is lit only in the square; pixel (9, 7), at (64, 22), only in the restore face.
    QCOMPARE(lit(image, icon0 + QPoint(1, 2)), !restore);
    QCOMPARE(lit(image, icon0 + QPoint(9, 7)), restore);
    // Lit in both faces, so an icon that is not drawn at all fails here even where a dark pixel
    // was expected.
    QVERIFY(lit(image, icon0 + QPoint(5, 12)));
}

void TestFramelessWindow::zoneDragResizesFromItsEdges_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<Qt::Edges>("edges");
    // The last column is 399 and the last row 299, so 396 and 296 lie 3 pixels in from their side,
    // just as the literal 3 does at the left and top.
    const int right = WindowSize.width() - 4;
    const int bottom = WindowSize.height() - 4;
    QTest::newRow("top-left") << QPoint(3, 3) << "resizeTopLeft" << (Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("top-right") << QPoint(right, 3) << "resizeTopRight"
                               << (Qt::TopEdge | Qt::RightEdge);
    QTest::newRow("bottom-left") << QPoint(3, bottom) << "resizeBottomLeft"
                                 << (Qt::BottomEdge | Qt::LeftEdge);
    QTest::newRow("bottom-right") << QPoint(right, bottom) << "resizeBottomRight"
                                  << (Qt::BottomEdge | Qt::RightEdge);
    QTest::newRow("top") << QPoint(200, 3) << "resizeTop" << Qt::Edges(Qt::TopEdge);
    QTest::newRow("bottom") << QPoint(200, bottom) << "resizeBottom"
                            << Qt::Edges(Qt::BottomEdge);
    QTest::newRow("left") << QPoint(3, 150) << "resizeLeft" << Qt::Edges(Qt::LeftEdge);
    QTest::newRow("right") << QPoint(right, 150) << "resizeRight" << Qt::Edges(Qt::RightEdge);
    // This row and the next pin where the corner ends: x = 7 in the top row already belongs to the
    // top side, while (6, 6) is still corner. Another corner size has to move both points.
    QTest::newRow("top row at x = e") << QPoint(7, 0) << "resizeTop" << Qt::Edges(Qt::TopEdge);
    QTest::newRow("corner's last pixel") << QPoint(6, 6) << "resizeTopLeft"
                                         << (Qt::TopEdge | Qt::LeftEdge);
}

void TestFramelessWindow::zoneDragResizesFromItsEdges()
{
    QFETCH(QPoint, press);
    QFETCH(QString, zone);
    QFETCH(Qt::Edges, edges);
    QQuickItem *pressedZone = m_rendering->item(zone);
    QVERIFY(pressedZone);
    QSignalSpy presses(pressedZone, SIGNAL(pressed(QQuickMouseEvent*)));
    const QRect start = systemGeometry();
    const QRect expected = resizedBy(start, edges, Drag);
    const QPoint from = start.topLeft() + press;
    // The first condition tells that the press has reached the zone, the second that the server's
    // rectangle is the expected one, so the drag is judged by its effect and not by time passed.
    const bool arrived = m_driver.dragHandedOver(
        from, from + Drag, [&] { return !presses.isEmpty(); },
        [&] { return systemGeometry() == expected; });
    QVERIFY2(arrived, qPrintable(m_driver.error()));
    // The server's rectangle is already right here; Qt's window and the root item follow as events
    // come in, so both are waited for.
    QTRY_COMPARE(view().geometry(), expected);
    QTRY_COMPARE(m_rendering->root()->size(), QSizeF(expected.size()));
    QCOMPARE(systemGeometry(), expected);
    QCOMPARE(presses.size(), 1);
    // The zone lies above the content's mouse area and has to keep the left press to itself.
    QCOMPARE(m_rendering->root()->property("presses").toInt(), 0);
}

void TestFramelessWindow::otherButtonsReachContent_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<Qt::MouseButton>("button");
    // The points lie in zones that answer the left button, so the rows show that a zone lets the
    // other buttons through to what lies below.
    QTest::newRow("right on the left side") << LeftBorder << Qt::RightButton;
    QTest::newRow("middle on the left side") << LeftBorder << Qt::MiddleButton;
    QTest::newRow("right in the top-left corner") << QPoint(2, 2) << Qt::RightButton;
    QTest::newRow("middle on the bottom side") << QPoint(200, 297) << Qt::MiddleButton;
}

void TestFramelessWindow::otherButtonsReachContent()
{
    QFETCH(QPoint, press);
    QFETCH(Qt::MouseButton, button);
    QVERIFY(clickAt(press, button));
    QTRY_COMPARE(m_rendering->root()->property("presses").toInt(), 1);
    QCOMPARE(m_rendering->root()->property("lastButton").toInt(), int(button));
    QCOMPARE(systemGeometry(), QRect(WindowPlace, WindowSize));
}

void TestFramelessWindow::maximisedOrFullScreenHasNoZones_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("maximised by its button") << false;
    QTest::newRow("full screen") << true;
}

void TestFramelessWindow::maximisedOrFullScreenHasNoZones()
{
    QFETCH(bool, fullScreen);
    QQuickItem *area = m_rendering->item(QStringLiteral("resizeArea"));
    expectRestoreFace(false, QStringLiteral("windowcontrols-normal"));
    QVERIFY(area->isVisible());
    if (fullScreen)
        view().showFullScreen();
    else
        QVERIFY(clickAt(MaximizeButton));
    // Maximising sets one state for each direction; the vertical one stands for both here, as the
    // rectangle compared below covers the full width too.
    const char *state = fullScreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_MAXIMIZED_VERT";
    QTRY_VERIFY(hasState(state));
    QTRY_COMPARE(systemGeometry(), QRect(QPoint(0, 0), ScreenSize));
    QTRY_COMPARE(view().visibility(), fullScreen ? QWindow::FullScreen : QWindow::Maximized);
    QVERIFY(!area->isVisible());
    // The middle button shows what it would do next: from maximised it restores, but from full
    // screen it maximises, so full screen keeps the square.
    expectRestoreFace(!fullScreen,
                      fullScreen ? QStringLiteral("windowcontrols-fullscreen")
                                 : QStringLiteral("windowcontrols-maximised"));

    // The border band is content now; the right edge is the screen's.
    QVERIFY(clickAt(LeftBorder));
    // Both clicks have to count in the content, so a zone still in place at either side would
    // leave presses below 2.
    QVERIFY(clickAt(QPoint(ScreenSize.width() - 2, 300)));
    QTRY_COMPARE(m_rendering->root()->property("presses").toInt(), 2);
    QCOMPARE(m_rendering->root()->property("lastButton").toInt(), int(Qt::LeftButton));

    // Restored from maximised; from full screen, maximised.
    QVERIFY(clickAt(MaximizeButton));
    if (fullScreen) {
        // Both parts are tested in one condition, as maximised may be set while full screen is not
        // yet gone.
        QTRY_VERIFY(hasState("_NET_WM_STATE_MAXIMIZED_VERT") && !hasState(state));
        QTRY_COMPARE(view().visibility(), QWindow::Maximized);
        expectRestoreFace(true, QStringLiteral("windowcontrols-maximised-from-fullscreen"));
    } else {
        QTRY_VERIFY(!hasState(state));
        QTRY_COMPARE(systemGeometry(), QRect(WindowPlace, WindowSize));
        QTRY_COMPARE(view().visibility(), QWindow::Windowed);
        QVERIFY(area->isVisible());
        expectRestoreFace(false, QStringLiteral("windowcontrols-restored"));
    }
}

void TestFramelessWindow::minimiseHandsTheWindowToTheManager()
{
    QVERIFY(clickAt(MinimizeButton));
    // The iconic state in the WM_STATE property. value(0) takes the first entry, or 0 when the
    // list is empty, so a property not yet set just keeps the wait going.
    const quint32 iconic = 3;
    QTRY_COMPARE(m_server.property(windowId(), "WM_STATE").value(0), iconic);
    QTRY_VERIFY(hasState("_NET_WM_STATE_HIDDEN"));
    QVERIFY(!m_server.isViewable(windowId()));
    QTRY_COMPARE(view().visibility(), QWindow::Minimized);
}

void TestFramelessWindow::closeAsksTheClosingHandler_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::newRow("handler accepts") << false;
    QTest::newRow("handler refuses") << true;
}

void TestFramelessWindow::closeAsksTheClosingHandler()
{
    QFETCH(bool, refuse);
    m_rendering->root()->setProperty("refuseClose", refuse);
    QSignalSpy closing(&view(), &QQuickWindow::closing);
    QVERIFY(clickAt(CloseButton));
    QVERIFY(closing.wait());
    // One value serves both rows: a refused close leaves the window on the screen, an accepted one
    // takes it off.
    QTRY_COMPARE(m_server.isViewable(windowId()), refuse);
    QCOMPARE(view().isVisible(), refuse);
}

void TestFramelessWindow::expectTipOf(const QString &button, const QPoint &centre,
                                      const QString &text)
{
    QObject *tip = m_rendering->item(button)->findChild<QObject *>(QStringLiteral("rrToolTip"));
    QVERIFY(tip);
    tip->setProperty("delay", 0);
    QVERIFY2(m_driver.moveTo(onScreen(centre)), qPrintable(m_driver.error()));
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("text").toString(), text);
}

void TestFramelessWindow::withoutWindowButtonsOnlyExplain()
{
    QQuickItem *controls = m_rendering->item(QStringLiteral("controls"));
    // Only the controls lose their window; the resize area has its own reference, so the window
    // itself stays as it was.
    controls->setProperty("targetWindow", QVariant());
    expectRestoreFace(false, QStringLiteral("windowcontrols-without-window"));
    expectTipOf(QStringLiteral("windowMinimizeButton"), MinimizeButton,
                QStringLiteral("Minimize window"));
    expectTipOf(MaximizeName, MaximizeButton, QStringLiteral("Maximize window"));
    expectTipOf(QStringLiteral("windowCloseButton"), CloseButton, QStringLiteral("Close review"));
    m_rendering->grabSettled(QStringLiteral("windowcontrols-close-tip"));

    QSignalSpy closing(&view(), &QQuickWindow::closing);
    QSignalSpy states(&view(), &QWindow::visibilityChanged);
    QSignalSpy clicks(m_rendering->item(QStringLiteral("windowCloseButton")), SIGNAL(clicked()));
    for (const QPoint &button : {MinimizeButton, MaximizeButton, CloseButton})
        QVERIFY(clickAt(button));
    // The clicks are meant to do nothing to the window, so there is no effect to wait for. Close
    // is clicked last and X delivers events in order, so its clicked() shows that the two clicks
    // before it have arrived as well; only then do the empty spies mean something.
    QTRY_COMPARE(clicks.size(), 1);
    QVERIFY(closing.isEmpty());
    QVERIFY(states.isEmpty());
    QCOMPARE(view().visibility(), QWindow::Windowed);
    QVERIFY(m_server.isViewable(windowId()));
    QVERIFY(!hasState("_NET_WM_STATE_HIDDEN"));
    QVERIFY(!hasState("_NET_WM_STATE_MAXIMIZED_VERT"));
}

int main(int argc, char **argv)
{
    // The same ScreenSize is the rectangle the maximised test expects, so the display and that
    // check change together.
    return runOnOwnDesktop<TestFramelessWindow>(argc, argv, ScreenSize);
}

#include "tst_framelesswindow.moc"

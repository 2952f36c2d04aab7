/*
 * Sends synthetic button presses to a private Xvfb display and checks which of them
 * X11ScreenClicks reports, at what place and with what stamp. main() starts the display first,
 * then initTestCase() opens a separate connection for the input and shows two overlapping windows.
 * Each row builds an observer from capture settings, waits for its ready signal, and only then
 * presses, because a press made earlier could go unseen. The conversion to normalised positions is
 * a plain function and is tested without any input.
 */
#include "overlay/x11screenclicks.h"
#include "x11patternwindow.h"
#include "xvfbtestmain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcessEnvironment>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <optional>
#include <cstdlib>
#include <unistd.h>

namespace {

const QSize screenSize(640, 480);
const QRect targetRect(100, 100, 200, 100);
// Lies wholly inside the target, so its centre is within the target's rectangle and only the
// stacking of the windows can tell the two apart.
const QRect coverRect(150, 120, 40, 40);
// An upper bound for slow machines, not a delay: the waits end as soon as their condition holds.
constexpr int generousMs = 20000;

} // namespace

// Real presses through XTest on a display of the test's own, seen by the
// observer as XInput 2 raw events.
class TestX11ScreenClicks : public QObject
{
    Q_OBJECT

public:
    explicit TestX11ScreenClicks(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyClicksOnTheCaptureAreReported_data();
    void onlyClicksOnTheCaptureAreReported();
    void normalisation_data();
    void normalisation();

private:
    void press(int button, const QPoint &at);
    ScreenCaptureSettings settingsFor(const QString &mode) const;

    // Not owned; main() creates the server before this object, so it outlives the test.
    XvfbServer *m_server;
    xcb_connection_t *m_input = nullptr;
    X11PatternWindow m_target;
    X11PatternWindow m_cover;
};

void TestX11ScreenClicks::initTestCase()
{
    m_input = xcb_connect(nullptr, nullptr);
    // xcb_connect() does not return null on failure, so the error has to be asked for.
    QVERIFY(!xcb_connection_has_error(m_input));
    QVERIFY(m_target.show(targetRect, Qt::red));
    // Shown after the target so that it lies above it, which the row with the covering window
    // depends on.
    QVERIFY(m_cover.show(coverRect, Qt::blue));
}

void TestX11ScreenClicks::cleanupTestCase()
{
    xcb_disconnect(m_input);
}

void TestX11ScreenClicks::press(int button, const QPoint &at)
{
    const xcb_window_t root = m_server->rootWindow();
    // The press itself carries no position: it happens wherever the pointer is, so the motion has
    // to go first. Detail 0 makes the coordinates absolute.
    xcb_test_fake_input(m_input, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(at.x()),
                        qint16(at.y()), 0);
    xcb_test_fake_input(m_input, XCB_BUTTON_PRESS, quint8(button), XCB_CURRENT_TIME, root, 0, 0,
                        0);
    // Without the release the button would stay down on the server and disturb the rows that
    // follow.
    xcb_test_fake_input(m_input, XCB_BUTTON_RELEASE, quint8(button), XCB_CURRENT_TIME, root, 0, 0,
                        0);
    // The reply is not used, only waited for. The round trip flushes the requests above and
    // returns once the server has handled them; the reply is malloc'ed by xcb, hence free().
    std::free(xcb_get_input_focus_reply(m_input, xcb_get_input_focus(m_input), nullptr));
}

ScreenCaptureSettings TestX11ScreenClicks::settingsFor(const QString &mode) const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_MODE"), mode);
    // The target's number means different things: a window id in window mode, an output id for the
    // screen.
    const quint64 target = mode == QLatin1String("window") ? m_target.id() : m_server->outputId();
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"), QString::number(target));
    environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS"), QString::number(getpid()));
    return ScreenCaptureSettings::fromEnvironment(environment);
}

void TestX11ScreenClicks::onlyClicksOnTheCaptureAreReported_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("reported");
    QTest::newRow("screen, left button") << "screen" << 1 << QPoint(320, 240) << true;
    QTest::newRow("screen, right button") << "screen" << 3 << QPoint(600, 20) << true;
    QTest::newRow("screen, back button") << "screen" << 8 << QPoint(5, 470) << true;
    // X delivers wheel steps as presses of buttons 4 to 7, so they have to be told from real
    // buttons by number. Button 8, above that range, still counts as a click.
    QTest::newRow("screen, wheel") << "screen" << 4 << QPoint(320, 240) << false;
    QTest::newRow("screen, sideways wheel") << "screen" << 7 << QPoint(320, 240) << false;
    QTest::newRow("window, on the target") << "window" << 1 << QPoint(120, 110) << true;
    QTest::newRow("window, on the window covering it")
        << "window" << 1 << coverRect.center() << false;
    QTest::newRow("window, beside it") << "window" << 1 << QPoint(400, 400) << false;
}

void TestX11ScreenClicks::onlyClicksOnTheCaptureAreReported()
{
    QFETCH(QString, mode);
    QFETCH(int, button);
    QFETCH(QPoint, at);
    QFETCH(bool, reported);
    X11ScreenClicks observer(settingsFor(mode));
    // Received on this thread, as the session receives them.
    std::optional<bool> installed;
    QList<QPointF> positions;
    QList<qint64> stamps;
    // Connected before start(), since a ready signal sent earlier would be lost and the wait below
    // would time out.
    connect(&observer, &X11ScreenClicks::ready, this, [&](bool ok) { installed = ok; },
            Qt::QueuedConnection);
    connect(
        &observer, &X11ScreenClicks::click, this,
        [&](QPointF position, QPointF, qint64 stamp) {
            positions << position;
            stamps << stamp;
        },
        Qt::QueuedConnection);
    observer.start();
    QTRY_VERIFY_WITH_TIMEOUT(installed.has_value(), generousMs);
    QVERIFY(*installed);

    press(button, at);
    // The place is the pointer's when the press is read: a refused press is
    // followed by one always reported, elsewhere, and the first report tells.
    const QPoint marker = mode == QLatin1String("window") ? QPoint(290, 190) : QPoint(10, 10);
    if (!reported)
        press(1, marker);
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), generousMs);
    QCOMPARE(positions.first(), QPointF(reported ? at : marker));
    // The wall clock on receipt (not the server's time of the event).
    QVERIFY(qAbs(stamps.first() - QDateTime::currentMSecsSinceEpoch()) < 600000);
    observer.stop();
}

void TestX11ScreenClicks::normalisation_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPointF>("expected");
    // The area's corner is subtracted first: (1280 - 320) / 1920 = 0.5 and 540 / 1080 = 0.5.
    QTest::newRow("centre") << QPointF(1280, 540) << QRect(320, 0, 1920, 1080)
                            << QPointF(0.5, 0.5);
    QTest::newRow("top-left corner") << QPointF(320, 0) << QRect(320, 0, 1920, 1080)
                                     << QPointF(0, 0);
    // One coordinate outside makes both -1, although y = 10 is in range here.
    QTest::newRow("left of it") << QPointF(319, 10) << QRect(320, 0, 1920, 1080)
                                << QPointF(-1, -1);
    QTest::newRow("no area") << QPointF(5, 5) << QRect() << QPointF(-1, -1);
}

void TestX11ScreenClicks::normalisation()
{
    QFETCH(QPointF, point);
    QFETCH(QRect, area);
    QFETCH(QPointF, expected);
    QCOMPARE(X11ScreenClicks::normalise(point, area), expected);
}

// Written out instead of using a QTest main macro because the test object needs the server, and
// the display has to be up before initTestCase() connects to it.
int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, screenSize))
        return 1;
    QCoreApplication app(argc, argv);
    TestX11ScreenClicks test(&server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_x11screenclicks.moc"

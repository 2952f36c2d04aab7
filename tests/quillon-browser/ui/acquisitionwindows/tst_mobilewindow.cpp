#include "controller/quillon.h"
#include "mirroring/scrcpyitem.h"
#include "mirroringkit/idevicemanage.h"
#include "process/startup/readinesshandshake.h"

#include "session/sessioninfo.h"
#include "session/storage.h"

#include "capturesession.h"
#include "colourbandstream.h"
#include "fakedevicerecords.h"
#include "logcapture.h"
#include "mirroringtestbed.h"
#include "quickitemsearch.h"
#include "sessionloop.h"
#include "swappedframes.h"
#include "xvfbtestmain.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

constexpr int WaitMs = 30000;
constexpr int Tolerance = 6;
const QSize ScreenSize(1920, 1080);

bool near(QRgb actual, QRgb expected)
{
    return qAbs(qRed(actual) - qRed(expected)) <= Tolerance
           && qAbs(qGreen(actual) - qGreen(expected)) <= Tolerance
           && qAbs(qBlue(actual) - qBlue(expected)) <= Tolerance;
}

QString artifactPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(TEST_ARTIFACTS));
    return QStringLiteral(TEST_ARTIFACTS "/%1.png").arg(name);
}

} // namespace

// The program's mobile window in a mobile session of the real controller,
// mirroring the fake device through the real adb, on an Xvfb display of its
// own at 1920 x 1080 (the window needs OpenGL): what the investigator sees,
// the capture menu, the device's input and the end of the session.
class TestMobileWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void windowShowsTheMirroredDevice();
    void failedConnectionIsShown();
    void screenshotFromTheMenu_data();
    void screenshotFromTheMenu();
    void placementComesBack_data();
    void placementComesBack();
    void showingAgainStartsNoSecondRecording();
    void clickReachesTheDevice();
    void manualRegionOnlyInsideTheDevice();
    void clockCountsFromTheWindow_data();
    void clockCountsFromTheWindow();
    void captureMenuStaysClosedWhileBusy();
    void eventTableColumns();
    void stopEndsTheSession_data();
    void stopEndsTheSession();

private:
    std::unique_ptr<CaptureSession> openSession(const QString &serial, bool video = false);
    QQuickWindow *window() const;
    QQuickItem *item(const char *name) const;
    // The device view's mirrored-screen item, once it made one.
    ScrcpyItem *mirror() const;
    // The window as it is drawn now, kept under the test's artefacts.
    QImage grab(const QString &name) const;
    // Waits until the mirror shows the device's frames.
    bool waitForMirror() const;
    void hover(const char *name) const;
    void click(const char *name) const;
    void clickOn(QQuickItem *target) const;
    void drag(const QPoint &from, const QPoint &to) const;
    qreal columnWidth(int column) const;
    // Where the first event row and the notification box show their
    // backgrounds, away from their texts.
    QPoint firstRowPoint() const;
    QPoint notificationPoint() const;
    // Shown, mirrored, laid out and drawn at its full-screen size.
    bool waitForMirroredWindow() const;

    std::unique_ptr<MirroringTestbed> m_bed;
    std::unique_ptr<CaptureSession> m_session;
};

void TestMobileWindow::initTestCase()
{
    m_bed = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    QVERIFY2(m_bed->isValid(), qPrintable(m_bed->error()));
}

void TestMobileWindow::cleanup()
{
    m_session.reset();
    qsc::IDeviceManage::getInstance().disconnectDevice(m_bed->serial());
}

std::unique_ptr<CaptureSession> TestMobileWindow::openSession(const QString &serial, bool video)
{
    CaptureSession::Options options;
    options.kind = QuillonFixture::Kind::Mobile;
    options.programNeighbours = TestNeighbours::Neighbour::Mobile;
    options.environment.insert(QStringLiteral("NORVA_MOBILE"), serial);
    options.environment.insert(QString::fromLatin1(ReadinessHandshake::ChannelEnv), QString());
    if (video)
        options.configJson = R"({"configuration": {"video": {"enabled": true}}})";
    return std::make_unique<CaptureSession>(options);
}

QQuickWindow *TestMobileWindow::window() const
{
    return m_session->window();
}

QQuickItem *TestMobileWindow::item(const char *name) const
{
    return window()->findChild<QQuickItem *>(QLatin1String(name));
}

ScrcpyItem *TestMobileWindow::mirror() const
{
    QQuickItem *view = item("mobileView");
    return view ? qobject_cast<ScrcpyItem *>(view->property("mirror").value<QObject *>())
                : nullptr;
}

QImage TestMobileWindow::grab(const QString &name) const
{
    const QImage image = window()->grabWindow();
    image.save(artifactPath(name));
    return image;
}

bool TestMobileWindow::waitForMirror() const
{
    return CaptureSession::waitFor(
        [this] {
            ScrcpyItem *mirror = this->mirror();
            return mirror && mirror->isVisible()
                   && mirror->frameSize() == m_bed->device().settings().videoSize;
        },
        WaitMs);
}

void TestMobileWindow::hover(const char *name) const
{
    QQuickItem *target = item(name);
    QVERIFY(target);
    // In from beside it, so that the pointer enters it whatever the last case left.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseMove(window(), centre.toPoint() + QPoint(int(target->width()), 0));
    QTest::mouseMove(window(), centre.toPoint());
}

void TestMobileWindow::click(const char *name) const
{
    clickOn(item(name));
}

void TestMobileWindow::clickOn(QQuickItem *target) const
{
    QVERIFY(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseMove(window(), centre.toPoint());
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
}

void TestMobileWindow::drag(const QPoint &from, const QPoint &to) const
{
    QTest::mouseMove(window(), from);
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window(), from + (to - from) * step / 4);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
}

QPoint TestMobileWindow::firstRowPoint() const
{
    QQuickItem *table = item("tableView");
    return table->mapToScene(QPointF(table->width() - 20, 12)).toPoint();
}

QPoint TestMobileWindow::notificationPoint() const
{
    QQuickItem *box = item("controlNotifi");
    return box->mapToScene(QPointF(8, box->height() - 8)).toPoint();
}

qreal TestMobileWindow::columnWidth(int column) const
{
    qreal width = -1;
    QMetaObject::invokeMethod(item("tableView"), "columnWidth", Q_RETURN_ARG(qreal, width),
                              Q_ARG(int, column));
    return width;
}

bool TestMobileWindow::waitForMirroredWindow() const
{
    if (!waitForMirror() || !QTest::qWaitForWindowExposed(window()))
        return false;
    return waitForSwappedFrames(window(), 1, WaitMs);
}

// Full screen on the acquisition screen with the A4 margins, the header and
// welcome, the device's colour bands in the mobile region and the live chain
// of custody.
void TestMobileWindow::windowShowsTheMirroredDevice()
{
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible(), WaitMs);
    QTRY_COMPARE(window()->size(), ScreenSize);
    QTRY_COMPARE(window()->visibility(), QWindow::FullScreen);
    QQuickItem *container = item("container");
    QVERIFY(container);
    QTRY_COMPARE(container->property("widthMargin").toInt(), 199);
    QTRY_COMPARE(container->property("heightMargin").toInt(), 0);
    QVERIFY(waitForMirror());
    // The chain of custody lives: the session's rows are in the table.
    QTRY_VERIFY(item("tableView")->property("rows").toInt() > 0);

    QQuickItem *identifier = item("identifierLabel");
    QVERIFY(identifier);
    QCOMPARE(identifier->property("text").toString(), QStringLiteral("ACQ ID: "));
    QCOMPARE(item("identifierValue")->property("text").toString(),
             QString::fromLatin1(QuillonFixture::AcquisitionId));
    QVERIFY(item("welcometext")->isVisible());

    const QImage shown = grab(QStringLiteral("mobile-mirroring"));
    QCOMPARE(QColor(shown.pixel(firstRowPoint())), QColor("#0B1B32"));
    QCOMPARE(QColor(shown.pixel(notificationPoint())), QColor("#10233C"));
    QQuickItem *region = item("mobileRegion");
    const QRectF area = region->mapRectToScene(QRectF(0, 0, region->width(), region->height()));
    // The frame fills the region's height less 10 px, centred on black.
    const QSize video = m_bed->device().settings().videoSize;
    const qreal drawnWidth = (area.height() - 10) * video.width() / video.height();
    const qreal left = area.center().x() - drawnWidth / 2;
    const qreal dpr = shown.devicePixelRatio();
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        const QPointF centre(left + (2 * band + 1) * drawnWidth / 16, area.center().y());
        const QRgb expected = ColourBandStream::bands()[band].rgb;
        QVERIFY2(near(shown.pixel((centre * dpr).toPoint()), expected),
                 ColourBandStream::bands()[band].name);
    }
    // Beside the frame: black bars inside the region.
    QCOMPARE(QColor(shown.pixel(((area.topLeft() + QPointF(4, area.height() / 2)) * dpr)
                                    .toPoint())),
             QColor(Qt::black));
}

// A device that cannot be mirrored (its port taken by another program) is told in the
// mirrored area, not left black as while it is still coming.
void TestMobileWindow::failedConnectionIsShown()
{
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, m_bed->localPort()));
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible(), WaitMs);
    QQuickItem *failure = item("connectionFailure");
    QVERIFY(failure);
    QTRY_VERIFY_WITH_TIMEOUT(failure->isVisible(), WaitMs);
    QCOMPARE(failure->property("text").toString(),
             QStringLiteral("The device %1 could not be mirrored. The acquisition log holds "
                            "the cause.")
                 .arg(m_bed->serial()));
    QVERIFY(!mirror() || !mirror()->isVisible());
    QQuickItem *region = item("mobileRegion");
    const QRectF area = region->mapRectToScene(QRectF(0, 0, region->width(), region->height()));
    // Whole, inside the area.
    QVERIFY(failure->property("contentWidth").toReal() <= failure->width());
    QVERIFY(area.contains(failure->mapRectToScene(
        QRectF(0, 0, failure->width(), failure->property("contentHeight").toReal()))));
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    grab(QStringLiteral("mobile-connection-failed"));
}

void TestMobileWindow::screenshotFromTheMenu_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QString>("palette");

    QTest::newRow("device mirrored") << true << QStringLiteral("mobile-capturing");
    QTest::newRow("no device connected") << false << QStringLiteral("mobile-capturing-nodevice");
}

// The capture menu opens on hover; Screenshot switches the window to the
// white palette with the evidence identifier and stores the device's frame;
// without a mirrored device nothing is stored.
void TestMobileWindow::screenshotFromTheMenu()
{
    QFETCH(bool, mirrored);
    QFETCH(QString, palette);
    m_session = openSession(mirrored ? m_bed->serial() : QStringLiteral("ABSENT-SERIAL"));
    QVERIFY(m_session->isValid());
    QTRY_VERIFY_WITH_TIMEOUT(window()->isVisible() && window()->size() == ScreenSize, WaitMs);
    if (mirrored)
        QVERIFY(waitForMirror());
    // Laid out and drawn at its full-screen size before the pointer comes.
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QVERIFY(waitForSwappedFrames(window(), 1, WaitMs));

    QObject *menu = window()->findChild<QObject *>(QStringLiteral("captureOptions"));
    QVERIFY(menu);
    hover("captureButton");
    QTRY_VERIFY(menu->property("visible").toBool());
    grab(QStringLiteral("mobile-capture-menu"));

    // Grabbed the moment the controller switches the palette.
    QImage capturing;
    QString label;
    const QMetaObject::Connection grabber = connect(
        m_session->quillon(), &Quillon::isScreenshotChanged, this, [&] {
            if (!m_session->quillon()->isScreenshot() || !capturing.isNull())
                return;
            label = item("identifierLabel")->property("text").toString();
            capturing = grab(palette);
        });
    LogCapture log;
    click("screenshotRow");
    QVERIFY(m_session->waitUntilIdle());
    disconnect(grabber);
    QVERIFY(!menu->property("visible").toBool());
    QCOMPARE(label, QStringLiteral("EVIDENCE ID: "));
    QVERIFY(!capturing.isNull());
    // The white palette, in the window's margin beside the page.
    QCOMPARE(QColor(capturing.pixel(5, 5)), QColor(Qt::white));
    QCOMPARE(QColor(capturing.pixel(firstRowPoint())), QColor(Qt::white));
    QCOMPARE(QColor(capturing.pixel(notificationPoint())), QColor(Qt::white));
    QCOMPARE(item("identifierLabel")->property("text").toString(), QStringLiteral("ACQ ID: "));
    QVERIFY(m_session->custodyDescriptions().contains(QStringLiteral("User pressed Screenshot")));

    const QString evidenceId = m_session->fixture().session()->evidenceId();
    QCOMPARE(log.messagesContaining(QStringLiteral("Quillon failed to create mobile screenshot"))
                 .size(),
             mirrored ? 0 : 1);
    if (!mirrored)
        return;
    const QImage image = m_session->evidenceImage(evidenceId);
    QVERIFY(!image.isNull());
    QVERIFY(image.save(artifactPath(QStringLiteral("mobile-screenshot-evidence"))));
    QCOMPARE(image.size(), m_bed->device().settings().videoSize);
    const QPoint firstBand(image.width() / 16, image.height() / 2);
    QVERIFY(near(image.pixel(firstBand), ColourBandStream::bands()[0].rgb));
}

void TestMobileWindow::placementComesBack_data()
{
    QTest::addColumn<QStringList>("xdotool"); // %1: the window; empty: shown as an ordinary window

    QTest::newRow("resized") << QStringList{"windowsize", "%1", "1200", "800"};
    QTest::newRow("moved") << QStringList{"windowmove", "%1", "300", "200"};
    QTest::newRow("windowed") << QStringList();
}

// Whatever moves the window, from outside or inside, the next turn puts it
// back full screen on the acquisition screen; the change itself is seen
// first, so the case is not met by a window that never moved.
void TestMobileWindow::placementComesBack()
{
    QFETCH(QStringList, xdotool);
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QTRY_VERIFY_WITH_TIMEOUT(window()->visibility() == QWindow::FullScreen, WaitMs);
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QList<QRect> geometries;
    QList<QWindow::Visibility> visibilities;
    const auto note = [&] { geometries.append(window()->geometry()); };
    const QMetaObject::Connection connections[] = {
        connect(window(), &QWindow::widthChanged, this, note),
        connect(window(), &QWindow::xChanged, this, note),
        connect(window(), &QWindow::visibilityChanged, this,
                [&](QWindow::Visibility visibility) { visibilities.append(visibility); })};
    if (xdotool.isEmpty()) {
        window()->showNormal();
    } else {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"),
                   xdotool.replaceInStrings(QStringLiteral("%1"),
                                            QString::number(window()->winId())));
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
    }
    const QRect full(QPoint(0, 0), ScreenSize);
    QTRY_VERIFY(!visibilities.isEmpty()
                || std::any_of(geometries.cbegin(), geometries.cend(),
                               [&full](const QRect &seen) { return seen != full; }));
    QTRY_COMPARE(window()->geometry(), full);
    QTRY_COMPARE(window()->visibility(), QWindow::FullScreen);
    for (const QMetaObject::Connection &connection : connections)
        disconnect(connection);
    // The margins follow the window's size in a later turn.
    QTRY_COMPARE(item("container")->property("widthMargin").toInt(), 199);
}

// Hidden and shown again, the window asks for no second recording.
void TestMobileWindow::showingAgainStartsNoSecondRecording()
{
    m_session = openSession(m_bed->serial(), true);
    QVERIFY(m_session->isValid());
    const QString started = QStringLiteral("Recording Started");
    QTRY_VERIFY_WITH_TIMEOUT(m_session->custodyDescriptions().contains(started), WaitMs);
    LogCapture log;
    window()->hide();
    QTRY_VERIFY(!window()->isVisible());
    window()->show();
    QTRY_COMPARE(window()->visibility(), QWindow::FullScreen);
    QVERIFY(waitForSwappedFrames(window(), 1, WaitMs));
    // The controller would refuse a second start, and say so.
    QCOMPARE(log.messagesContaining(QStringLiteral("Recording was already started")).size(), 0);
    QCOMPARE(m_session->custodyDescriptions().count(started), 1);
}

// A click on the mirrored screen reaches the device as a touch.
void TestMobileWindow::clickReachesTheDevice()
{
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QVERIFY(waitForMirroredWindow());
    QSignalSpy received(&m_bed->device(), &FakeDeviceEvents::controlMessageReceived);
    clickOn(mirror());
    QTRY_VERIFY_WITH_TIMEOUT(received.size() >= 2, WaitMs);
    const QList<FakeControlMessage> messages = m_bed->device().controlMessages();
    QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const FakeControlMessage &m) {
        return m.type == FakeControlMessage::InjectTouch;
    }));
}

// Manual Region draws only inside the device's area (black bars included);
// the evidence is that rectangle of the window as drawn.
void TestMobileWindow::manualRegionOnlyInsideTheDevice()
{
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QVERIFY(waitForMirroredWindow());
    hover("captureButton");
    QObject *selector = window()->findChild<QObject *>(QStringLiteral("rectangleSelector"));
    QVERIFY(selector);
    QTRY_VERIFY(window()->findChild<QObject *>(QStringLiteral("captureOptions"))
                    ->property("visible")
                    .toBool());
    click("manualRow");
    QTRY_VERIFY(selector->property("visible").toBool());
    QVERIFY(m_session->custodyDescriptions().contains(
        QStringLiteral("User pressed Manual Screenshot")));
    const auto highlight = [selector] {
        return selector->property("highlightItem").value<QObject *>();
    };

    QQuickItem *side = item("sideColumn");
    const QPoint onSide = side->mapToScene(QPointF(side->width() / 2, 100)).toPoint();
    drag(onSide, onSide + QPoint(60, 60));
    QVERIFY(!highlight());

    QQuickItem *region = item("mobileRegion");
    const QPoint centre =
        region->mapToScene(QPointF(region->width() / 2, region->height() / 2)).toPoint();
    const QRect chosen(centre - QPoint(150, 100), QSize(300, 200));
    drag(chosen.topLeft(), chosen.topLeft() + QPoint(chosen.width(), chosen.height()));
    QTRY_VERIFY(highlight());
    const QImage shown = grab(QStringLiteral("mobile-manual-region"));
    click("takeEvidenceButton");
    QVERIFY(m_session->waitUntilIdle());

    const QImage image =
        m_session->evidenceImage(m_session->fixture().session()->evidenceId());
    QVERIFY(!image.isNull());
    QVERIFY(image.save(artifactPath(QStringLiteral("mobile-manual-region-evidence"))));
    QCOMPARE(image.size(), chosen.size());
    const QPoint inside(10, chosen.height() / 2);
    QVERIFY(near(image.pixel(inside), shown.pixel(chosen.topLeft() + inside)));
}

void TestMobileWindow::clockCountsFromTheWindow_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("firstDuration");

    QTest::newRow("video on") << true << QStringLiteral("00:00:01");
    QTest::newRow("video off") << false << QStringLiteral("-");
}

// The first tick shows one second, or "-" without video; the welcome leaves
// once more than ten seconds have passed.
void TestMobileWindow::clockCountsFromTheWindow()
{
    QFETCH(bool, video);
    QFETCH(QString, firstDuration);
    m_session = openSession(m_bed->serial(), video);
    QVERIFY(m_session->isValid());
    QObject *timer = window()->findChild<QObject *>(QStringLiteral("videoTimer"));
    QVERIFY(timer);
    QSignalSpy ticks(timer, SIGNAL(triggered()));
    QVERIFY(ticks.wait(WaitMs));
    QQuickItem *duration = item("videoDurationText");
    QCOMPARE(duration->property("text").toString(), firstDuration);
    QVERIFY(!item("systemTimeText")->property("text").toString().isEmpty());
    QVERIFY(item("welcometext")->isVisible());
    QVERIFY(item("welcomeIdentifier")->isVisible());
    grab(QStringLiteral("mobile-first-tick-%1").arg(video ? "video" : "novideo"));

    // As after ten ticks: the eleventh takes the welcome away.
    duration->setProperty("miliseconds", 10000);
    QVERIFY(ticks.wait(WaitMs));
    QVERIFY(!item("welcometext")->isVisible());
    QVERIFY(!item("welcomeIdentifier")->isVisible());
    QCOMPARE(duration->property("text").toString(),
             video ? QStringLiteral("00:00:11") : QStringLiteral("-"));
}

void TestMobileWindow::captureMenuStaysClosedWhileBusy()
{
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QVERIFY(waitForMirroredWindow());
    m_session->quillon()->setIsBusy(true);
    QObject *menu = window()->findChild<QObject *>(QStringLiteral("captureOptions"));
    hover("captureButton");
    QVERIFY(!item("mobileView")->isEnabled());
    QVERIFY(!item("welcometext")->isVisible());
    // Hovering is over once the pointer's events are through.
    QCoreApplication::processEvents();
    QVERIFY(!menu->property("visible").toBool());
    m_session->quillon()->setIsBusy(false);
    hover("captureButton");
    QTRY_VERIFY(menu->property("visible").toBool());
}

// The model's first widths give "Description" a sixth of the table; a handle
// dragged widens its column by as much.
void TestMobileWindow::eventTableColumns()
{
    m_session = openSession(m_bed->serial());
    QVERIFY(m_session->isValid());
    QVERIFY(waitForMirroredWindow());
    QQuickItem *table = item("tableView");
    QTRY_VERIFY(table->property("rows").toInt() > 0);
    QVERIFY(qAbs(columnWidth(3) - table->width() / 6) <= 1);
    QCOMPARE(columnWidth(0), 150.0);

    const QList<QQuickItem *> handles =
        findQuickItems(item("horizontalHeader"), QStringLiteral("headerResizeHandle"));
    const auto first = std::find_if(handles.cbegin(), handles.cend(), [](QQuickItem *handle) {
        return handle->parentItem() && handle->parentItem()->x() == 0;
    });
    QVERIFY(first != handles.cend());
    const QPoint grip =
        (*first)->mapToScene(QPointF((*first)->width() / 2, (*first)->height() / 2)).toPoint();
    drag(grip, grip + QPoint(50, 0));
    QTRY_COMPARE(columnWidth(0), 200.0);
    grab(QStringLiteral("mobile-table-widened"));
}

void TestMobileWindow::stopEndsTheSession_data()
{
    QTest::addColumn<bool>("closeRequest");
    QTest::newRow("stop button") << false;
    // As the window manager's close button asks: the window stays until the session ends.
    QTest::newRow("close request") << true;
}

// Stop ends the session at once: "Closing Session" in the notification box,
// the termination in the chain of custody and the device's video on disk.
void TestMobileWindow::stopEndsTheSession()
{
    QFETCH(bool, closeRequest);
    m_session = openSession(m_bed->serial(), true);
    QVERIFY(m_session->isValid());
    QVERIFY(waitForMirror());
    QString busyText;
    const QMetaObject::Connection grabber = connect(
        m_session->quillon(), &Quillon::busyTextChanged, this, [&] {
            if (!m_session->quillon()->isBusy() || !busyText.isEmpty())
                return;
            busyText = m_session->quillon()->busyText();
            grab(QStringLiteral("mobile-closing"));
        });
    // From inside the session's loop: the controller ends the program there.
    QTimer::singleShot(0, this, [this, closeRequest] {
        if (closeRequest)
            window()->close();
        else
            click("stopButton");
    });
    QCOMPARE(runSessionLoop(WaitMs), 0);
    disconnect(grabber);
    QCOMPARE(busyText, QStringLiteral("Closing Session"));
    const QStringList custody = m_session->custodyDescriptions();
    QCOMPARE(custody.contains(QStringLiteral("User pressed Stop Acquisition")), !closeRequest);
    QVERIFY(custody.contains(QStringLiteral(
        "User-Initiated Termination: The user manually ended the acquisition process.")));
    QFile video(m_session->fixture().storage()->VideoDevicePath());
    QVERIFY2(video.open(QIODevice::ReadOnly), qPrintable(video.fileName()));
    QCOMPARE(video.read(8).mid(4), QByteArray("ftyp"));
}

int main(int argc, char **argv)
{
    // A widgets application: QTest's mouse helpers take qApp for one here.
    return runOnOwnXvfb<TestMobileWindow, QApplication>(argc, argv, ScreenSize);
}

#include "tst_mobilewindow.moc"

/*
 * Drives the screenshot calls of the controller for desktop, mail and mobile acquisitions and
 * compares the stored evidence with the pixels that went in. A test gives the browser harness the
 * bytes that the recorder or the device is to deliver, starts a session, calls the controller and
 * waits until it is idle. It then reads the outcome from the custody lines, the signals and the
 * unpacked evidence. A desktop region shot takes two steps, a snapshot announced by a signal and a
 * finishing call with the rectangle; a live selection passes its rectangle with the first call.
 * The harness is shared by the tests and reset before each one.
 */
#include "browserharness.h"
#include "capturesession.h"
#include "logcapture.h"
#include "recordingsession.h"
#include "sessionloop.h"
#include "xvfbserver.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"
#include "process/startup/configuration.h"
#include "process/startup/readinesshandshake.h"

#include "session/sessioninfo.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <QMap>

#include <memory>

namespace {

using Kind = QuillonFixture::Kind;

// Custody lines are compared as one string, with a bar between the two parts.
const QString ShotTaken = QStringLiteral("System|ScreenShot taken (PNG)");
const QString OperatorEnd = QStringLiteral(
    "System|User-Initiated Termination: The user manually ended the acquisition process.");

// A frame whose every pixel differs from its neighbours, so that a shifted
// or scaled crop shows.
QImage desktopFrame(const QSize &size = QSize(80, 60))
{
    // Pixel (10, 5), for example, is red 30, green 20 and blue 70 + 55 = 125. In frames wider than
    // 85 pixels the red value passes 255 and qRgb() keeps its low eight bits, so horizontal
    // neighbours still differ by 3 modulo 256.
    QImage frame(size, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, qRgb(x * 3, y * 4, (x * 7 + y * 11) % 256));
    }
    return frame;
}

QByteArray png(const QImage &image)
{
    // PNG is lossless, which is what lets the tests compare the stored evidence with the source
    // frame exactly.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fixture restores every variable named here when it goes.
CaptureSession::Options sessionOptions(Kind kind, const QMap<QString, QString> &environment = {})
{
    // The caller's map replaces the environment of the options as a whole. The channel variable is
    // inserted last, so it wins over an entry of the same name in that map.
    CaptureSession::Options options = RecordingSession::optionsFor(kind);
    options.environment = environment;
    options.environment.insert(QString::fromLatin1(ReadinessHandshake::ChannelEnv), QString());
    return options;
}

// A screen acquisition whose recorder stand-in has started.
struct ScreenScene
{
    // Construction, configuration and start have to come in this order: the video switch is set on
    // the finished scene before start() runs. A constructor cannot use QVERIFY to stop a test, so
    // the result goes into `started`, which each test checks first.
    explicit ScreenScene(bool video = true, const QMap<QString, QString> &environment = {})
        : scene(sessionOptions(Kind::Screen, environment))
    {
        scene.configuration().isVideoEnabled = video;
        started = scene.isValid() && scene.start();
    }

    Quillon *quillon() const { return scene.quillon(); }
    // The id of the session's current evidence, so it changes when a further screenshot begins;
    // tests that need it later keep a copy.
    QString evidenceId() { return scene.session.fixture().session()->evidenceId(); }

    RecordingSession scene;
    bool started = false;
};

// The single file of the unpacked evidence whose name ends so; empty when none.
QString fileEndingWith(const QString &folder, const QString &suffix)
{
    // Two matches give an empty path as well, so a test that gets a path also knows that no second
    // file has that ending.
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList found;
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.endsWith(suffix))
            found << path;
    }
    return found.size() == 1 ? found.constFirst() : QString();
}

QImage rgb(const QImage &image)
{
    // QImage's comparison fails on different pixel formats even when the colours agree, and a
    // loaded PNG may come in another format than the frame it was made from.
    return image.convertToFormat(QImage::Format_RGB32);
}

bool snapshotFilesRemain()
{
    // Looks at the paths the harness has listed, so it can be asked after the controller has
    // finished with them.
    for (const QString &path : BrowserHarness::instance().snapshotFiles) {
        if (QFileInfo::exists(path))
            return true;
    }
    return false;
}

// Colour blocks in the window, standing for the mail view.
QQuickItem *mailView(CaptureSession &session)
{
    // Written inline, so the positions and colours that the pixel checks rely on stand beside
    // them. Returns null when the component cannot be created.
    QQmlComponent component(session.fixture().engine());
    component.setData("import QtQuick\n"
                      "Rectangle { width: 200; height: 150; color: '#204080'\n"
                      "  Rectangle { x: 10; y: 20; width: 50; height: 30; color: '#e0c010' }\n"
                      "  Rectangle { x: 120; y: 90; width: 60; height: 40; color: '#10e060' } }",
                      QUrl(QStringLiteral("qrc:/tst/MailView.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (item) {
        // The QObject parent takes ownership, the parent item puts the view into the window's
        // scene. Without the second one there would be nothing to render or grab.
        item->setParent(session.grid());
        item->setParentItem(session.grid());
    }
    return item;
}

QImage grabOf(QQuickItem *item)
{
    // The grab is asynchronous: the result object comes back at once and its image is filled after
    // a frame has been rendered. An item that cannot be grabbed gives a null result, and a wait
    // that runs out gives a null image.
    const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
    if (!result)
        return {};
    CaptureSession::waitFor([&result] { return !result->image().isNull(); }, 10000);
    return result->image();
}

// The screen acquisition window as far as its region screenshots go: it opens the shared
// screen region selector from its resource address, frozen on the controller's snapshot
// or live over the recorded area, and hands the outcome to the controller.
const QByteArray RegionCreator = R"(
import QtQuick

Item {
    id: container
    property rect lastRegion: Qt.rect(0, 0, 0, 0)
    property var selector: null

    function openRegionSelector(url, live) {
        const component = Qt.createComponent("qrc:/ScreenRegionSelector.qml")
        const properties = {
            imageSource: url,
            screenIndex: live ? quillon.screenRecordingRegionScreen() : quillon.screen,
            confirmSelection: true,
            initialRegion: lastRegion,
            liveSelection: live,
            deleteToolTip: qsTranslate("RectangleSelector", "Delete"),
            redefineToolTip: qsTranslate("RectangleSelector", "Redefine Area"),
            takeToolTip: qsTranslate("RectangleSelector", "Take Evidence")
        }
        if (live) {
            properties.selectionBounds = quillon.screenScreenshotRegion()
            properties.selectionPixelSize = quillon.screenRecordingRegionPixelSize()
        }
        const made = component.status === Component.Ready
                     ? component.createObject(container, properties) : null
        if (!made) {
            if (!live)
                quillon.finishScreenScreenshot(Qt.rect(0, 0, 0, 0))
            return
        }
        selector = made
        made.selected.connect(region => {
            lastRegion = region
            closeSelector()
            if (live)
                quillon.screenshotScreen(true, region)
            else
                quillon.finishScreenScreenshot(region)
        })
        made.erased.connect(() => { lastRegion = Qt.rect(0, 0, 0, 0) })
        made.cancelled.connect(() => {
            closeSelector()
            if (!live)
                quillon.finishScreenScreenshot(Qt.rect(0, 0, 0, 0))
        })
        made.showForSelection()
    }
    function closeSelector() {
        selector.visible = false
        selector.destroy()
        selector = null
    }
    function selectScreenshotRegion() {
        const region = quillon.screenScreenshotRegion()
        if (region.width > 0 && region.height > 0)
            openRegionSelector("", true)
        else
            quillon.screenshotScreen(true)
    }
    Connections {
        target: quillon
        function onScreenSnapshotReady(url) { container.openRegionSelector(url, false) }
    }
}
)";

// The mail window's content as the rectangle selector sees it: `grid` holding the mail
// panel of colour blocks, the one target, and the selector above it.
const QByteArray MailSelectorHost = R"(
import QtQuick
import "qrc:/"

Item {
    anchors.fill: parent
    Item {
        id: grid
        anchors.fill: parent
        Rectangle {
            id: panel
            objectName: "mailPanel"
            x: 20; y: 30; width: 200; height: 150; color: "#204080"
            Rectangle { x: 10; y: 20; width: 50; height: 30; color: "#e0c010" }
            Rectangle { x: 120; y: 90; width: 60; height: 40; color: "#10e060" }
        }
    }
    RectangleSelector {
        objectName: "selector"
        visible: false
        z: 20
        selectionTargets: [panel]
    }
}
)";

// The creator above in the scene's engine.
std::unique_ptr<QQuickItem> regionCreator(ScreenScene &screen)
{
    // The caller owns the creator. It has to be declared after the scene so that it is destroyed
    // before the scene's engine.
    QQmlComponent component(screen.scene.session.fixture().engine());
    component.setData(RegionCreator, QUrl(QStringLiteral("qrc:/tst/RegionCreator.qml")));
    std::unique_ptr<QQuickItem> creator(qobject_cast<QQuickItem *>(component.create()));
    // Component errors are printed here because the caller's check would otherwise show nothing
    // but a null pointer.
    if (!creator)
        qWarning().noquote() << component.errorString();
    return creator;
}

// The frozen region selector the creator opens on the recorder's snapshot of a desktop
// frame, once it is shown; null when it is not.
QQuickWindow *openFrozenSelector(ScreenScene &screen, QQuickItem *creator)
{
    // The bytes have to be in place before the creator asks for the snapshot.
    BrowserHarness::instance().snapshotBytes = png(desktopFrame());
    // With no recorded rectangle to select in, the creator calls screenshotScreen(true). The
    // controller answers with screenSnapshotReady, and the creator's handler for it opens the
    // selector on the snapshot's address.
    QMetaObject::invokeMethod(creator, "selectScreenshotRegion");
    QQuickWindow *selector = nullptr;
    // The selector is created from a signal handler later on, so the property is read again at
    // each poll. Exposure matters because the tests send mouse and key events to this window.
    CaptureSession::waitFor([&] {
        selector = creator->property("selector").value<QQuickWindow *>();
        return selector && selector->isExposed();
    }, 20000);
    // The controller has to stay busy while the selector is open, as the snapshot still waits for
    // its rectangle.
    return selector && screen.quillon()->isBusy() ? selector : nullptr;
}

} // namespace

// Each slot ending in _data supplies the rows for the test of the same name. Most tests build
// their own scene as a local, so a session does not outlive its row.
class TestQuillonScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void desktopScreenshot_data();
    void desktopScreenshot();
    void finishScreenScreenshotTwice();
    void frozenRegionSelectorTakesItsRegion();
    void cancelledFrozenSelectorEndsTheBusyState();
    void liveSelectionOutsideTheRecordedArea_data();
    void liveSelectionOutsideTheRecordedArea();
    void liveSelectionOnTheRecordedMonitor_data();
    void liveSelectionOnTheRecordedMonitor();
    void desktopScreenshotRefused_data();
    void desktopScreenshotRefused();
    void endScreenAcquisitionWhileStoring();
    void mailScreenshotIsTheViewsGrab();
    void mailRegionSelectorTakesThePanel();
    void mailScreenshotWithoutView();
    void mobileScreenshot_data();
    void mobileScreenshot();
    void screenSlotsReadTheTargetAtEachCall();
    void captureExclusionIsRefused();
};

void TestQuillonScreenshots::init()
{
    // Qt Test calls init() before each test and before each data row, so bytes and recorded calls
    // from one row do not reach the next.
    BrowserHarness::instance().reset();
}

void TestQuillonScreenshots::desktopScreenshot_data()
{
    QTest::addColumn<QByteArray>("snapshot");
    QTest::addColumn<bool>("region");
    QTest::addColumn<QRect>("drawn"); // the operator's rectangle on the snapshot
    QTest::addColumn<QString>("stored"); // the image's name after the id; empty: no evidence
    QTest::addColumn<bool>("failed");

    const QByteArray frame = png(desktopFrame());
    QTest::newRow("whole desktop") << frame << false << QRect() << "-Screenshot" << false;
    QTest::newRow("region drawn") << frame << true << QRect(10, 5, 30, 20) << "-Regionshot"
                                  << false;
    // 50 + 30 = 80 and 40 + 20 = 60, so the rectangle ends exactly on the frame's edges and is
    // still accepted.
    QTest::newRow("region to the edges")
        << frame << true << QRect(50, 40, 30, 20) << "-Regionshot" << false;
    // A null rectangle is how a cancelled selection is handed over. It stores nothing, yet does
    // not count as a failure.
    QTest::newRow("selection cancelled") << frame << true << QRect() << QString() << false;
    // 50 + 31 = 81 is one column more than the frame has. The rectangle is refused rather than
    // clipped, again without a failure signal.
    QTest::newRow("region beyond the snapshot")
        << frame << true << QRect(50, 40, 31, 20) << QString() << false;
    // Here the capture itself fails, which is reported by the signal. Neither this row nor the
    // next asks for a region, so both end without a finishing call.
    QTest::newRow("no frame") << QByteArray() << false << QRect() << QString() << true;
    QTest::newRow("unreadable frame") << QByteArray("not an image") << false << QRect()
                                      << QString() << true;
}

// The snapshot of the recorder becomes the evidence, whole or the drawn
// rectangle of it pixel for pixel; its file never stays behind.
void TestQuillonScreenshots::desktopScreenshot()
{
    QFETCH(QByteArray, snapshot);
    QFETCH(bool, region);
    QFETCH(QRect, drawn);
    QFETCH(QString, stored);
    QFETCH(bool, failed);
    ScreenScene screen;
    QVERIFY(screen.started);
    BrowserHarness::instance().snapshotBytes = snapshot;
    Quillon *quillon = screen.quillon();
    // The spaces around the text are deliberate: the stored comment is expected without them.
    quillon->setEvidenceComment(QStringLiteral("  taken from the desktop "));
    // The spies have to exist before the call, because the first capturing signal is emitted while
    // screenshotScreen() is still running.
    QSignalSpy capturing(quillon, &Quillon::screenSnapshotCapturing);
    QSignalSpy ready(quillon, &Quillon::screenSnapshotReady);
    QSignalSpy failures(quillon, &Quillon::screenSnapshotFailed);
    const QStringList before = screen.scene.custodyLines();

    quillon->screenshotScreen(region);
    QVERIFY(quillon->isBusy());
    QCOMPARE(quillon->busyText(), QStringLiteral("Taking\nScreenshot"));
    QCOMPARE(capturing.size(), 1);
    // The capturing signal comes twice, with true at the start and false once the recorder's part
    // is over. The second one is awaited before looking for the snapshot.
    QVERIFY(CaptureSession::waitFor([&] { return capturing.size() == 2; }, 10000));
    // A region shot pauses here for the operator's rectangle, with the snapshot on disk and the
    // controller busy. A whole desktop shot goes on to the store by itself and needs no second
    // call.
    if (region && !snapshot.isEmpty()) {
        QCOMPARE(ready.size(), 1);
        const QString file = ready.constFirst().constFirst().toUrl().toLocalFile();
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(quillon->isBusy());
        quillon->finishScreenScreenshot(drawn);
    }
    QVERIFY(screen.scene.session.waitUntilIdle());

    QCOMPARE(capturing.at(0).constFirst().toBool(), true);
    QCOMPARE(capturing.at(1).constFirst().toBool(), false);
    QCOMPARE(failures.size(), failed ? 1 : 0);
    // Checked ahead of the early return below, so it covers the cancelled, refused and failed rows
    // too.
    QVERIFY(!snapshotFilesRemain());
    // The lines written by the start of the session are cut off, which makes the screenshot's line
    // the first of the rest.
    const QStringList added = screen.scene.custodyLines().mid(before.size());
    if (stored.isEmpty()) {
        QVERIFY(!added.contains(ShotTaken));
        return;
    }
    QCOMPARE(added.value(0), ShotTaken);
    const QString evidenceId = screen.evidenceId();
    QCOMPARE(screen.scene.session.fixture().session()->evidenceType(),
             region ? Enums::EvidenceType::Regionshot : Enums::EvidenceType::Screenshot);
    const QString unpacked = screen.scene.session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString file = fileEndingWith(unpacked, QStringLiteral(".png"));
    QVERIFY2(!file.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    // The path is matched by its ending above and by its beginning here: the evidence id followed
    // by the kind of shot.
    QVERIFY2(QFileInfo(file).fileName().startsWith(evidenceId + stored), qPrintable(file));
    // For the row with 30 x 20 at (10, 5) the expected image starts with the frame's pixel (10,
    // 5), so a shift by a single pixel shows.
    const QImage expected = region ? desktopFrame().copy(drawn) : desktopFrame();
    QCOMPARE(rgb(QImage(file)), rgb(expected));
    QCOMPARE(screen.scene.session.evidenceComment(evidenceId),
             QStringLiteral("taken from the desktop"));
}

// Once stored, the snapshot is gone: a second finish does nothing.
void TestQuillonScreenshots::finishScreenScreenshotTwice()
{
    ScreenScene screen;
    QVERIFY(screen.started);
    BrowserHarness::instance().snapshotBytes = png(desktopFrame());
    Quillon *quillon = screen.quillon();
    QSignalSpy ready(quillon, &Quillon::screenSnapshotReady);
    quillon->screenshotScreen(true);
    QVERIFY(CaptureSession::waitFor([&] { return ready.size() == 1; }, 10000));
    quillon->finishScreenScreenshot(QRect(0, 0, 20, 20));
    QVERIFY(screen.scene.session.waitUntilIdle());
    const QStringList rows = screen.scene.custodyLines();
    // Created after the first finish has completed, so the spy counts what the second call does
    // and nothing else.
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);

    quillon->finishScreenScreenshot(QRect(0, 0, 20, 20));

    QCOMPARE(screen.scene.custodyLines(), rows);
    QCOMPARE(busy.size(), 0);
    // Guards against a pass where no shot was stored at all and the two lists were equal for that
    // reason.
    QCOMPARE(rows.filter(ShotTaken).size(), 1);
}

// The investigator draws on the frozen snapshot, shown scaled to the screen; the evidence is
// the snapshot's pixels of the region the selector reports.
void TestQuillonScreenshots::frozenRegionSelectorTakesItsRegion()
{
    ScreenScene screen;
    QVERIFY(screen.started);
    const std::unique_ptr<QQuickItem> creator = regionCreator(screen);
    QVERIFY(creator);
    QQuickWindow *selector = openFrozenSelector(screen, creator.get());
    QVERIFY(selector);
    auto *preview = selector->findChild<QQuickItem *>(QStringLiteral("regionPreview"));
    // Until the preview has painted its image there is no scale by which a window position can be
    // turned into a snapshot pixel.
    QVERIFY(CaptureSession::waitFor([&] { return preview->property("paintedWidth").toReal() > 0; },
                                    10000));
    // The 80 x 60 snapshot on the 800 x 800 screen: ten times its size, 100 from the top.
    QCOMPARE(selector->size(), QSize(800, 800));
    // Traced with that scale: the left edge is 100 / 10 = 10 and the top (200 - 100) / 10 = 10;
    // the width is (400 - 100) / 10 = 30 and the height (400 - 200) / 10 = 20.
    QTest::mousePress(selector, Qt::LeftButton, {}, QPoint(100, 200));
    QTest::mouseMove(selector, QPoint(250, 300));
    QTest::mouseMove(selector, QPoint(400, 400));
    QTest::mouseRelease(selector, Qt::LeftButton, {}, QPoint(400, 400));
    // The creator asks for a confirmed selection, so releasing the button does not take the
    // evidence yet; that needs the click below.
    QVERIFY(selector->property("finishing").toBool());
    auto *take = selector->findChild<QQuickItem *>(QStringLiteral("takeEvidenceButton"));
    QVERIFY(take);
    // The button is placed by the selector, so its centre is mapped to window coordinates instead
    // of being written as a fixed point.
    QTest::mouseClick(selector, Qt::LeftButton, {},
                      take->mapToScene(QPointF(take->width() / 2, take->height() / 2)).toPoint());
    QVERIFY(screen.scene.session.waitUntilIdle());

    // The creator stores the region before it closes the selector and finishes the shot, so it can
    // still be read here.
    const QRect region = creator->property("lastRegion").toRectF().toRect();
    QCOMPARE(region, QRect(10, 10, 30, 20));
    // The creator sets the property to null after destroying the window.
    QVERIFY(!creator->property("selector").value<QObject *>());
    QCOMPARE(screen.scene.session.fixture().session()->evidenceType(),
             Enums::EvidenceType::Regionshot);
    QStringList files;
    const QImage shot = screen.scene.session.evidenceImage(screen.evidenceId(), &files);
    QVERIFY2(!files.filter(QStringLiteral("-Regionshot.png")).isEmpty(),
             qPrintable(files.join(u' ')));
    QCOMPARE(shot, rgb(desktopFrame().copy(region)));
    QVERIFY(!snapshotFilesRemain());
}

// Escape on the frozen selector: the controller ends its busy state and stores nothing.
void TestQuillonScreenshots::cancelledFrozenSelectorEndsTheBusyState()
{
    ScreenScene screen;
    QVERIFY(screen.started);
    const std::unique_ptr<QQuickItem> creator = regionCreator(screen);
    QVERIFY(creator);
    const QStringList before = screen.scene.custodyLines();
    QQuickWindow *selector = openFrozenSelector(screen, creator.get());
    QVERIFY(selector);
    // The key has to reach the selector as the active window, so its activation is awaited before
    // Escape is sent.
    selector->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(selector));
    QTest::keyClick(selector, Qt::Key_Escape);
    QVERIFY(screen.scene.session.waitUntilIdle());

    QVERIFY(!screen.quillon()->isBusy());
    QVERIFY(!creator->property("selector").value<QObject *>());
    // Other custody lines may be added meanwhile; just the line of a taken screenshot is ruled
    // out.
    QVERIFY(!screen.scene.custodyLines().mid(before.size()).contains(ShotTaken));
    QVERIFY(!snapshotFilesRemain());
}

void TestQuillonScreenshots::liveSelectionOutsideTheRecordedArea_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("region");
    QTest::addColumn<QRect>("selection");

    // A window target has no recorded pixel size to select in.
    QTest::newRow("window target") << "window" << true << QRect(0, 0, 10, 10);
    // A selection handed over without the region flag is refused, even though the rectangle alone
    // would look usable.
    QTest::newRow("not a region shot") << "screen" << false << QRect(0, 0, 10, 10);
    // A width of 0 with a height of 10: one empty side is enough to refuse it.
    QTest::newRow("empty selection") << "screen" << true << QRect(5, 5, 0, 10);
    QTest::newRow("negative origin") << "screen" << true << QRect(-1, 0, 10, 10);
}

// An impossible live selection fails at once: no snapshot, busy untouched.
void TestQuillonScreenshots::liveSelectionOutsideTheRecordedArea()
{
    QFETCH(QString, mode);
    QFETCH(bool, region);
    QFETCH(QRect, selection);
    ScreenScene screen;
    QVERIFY(screen.started);
    // Set after the start, so the session starts as in the other tests and the changed mode is met
    // by the screenshot call.
    qputenv("NORVA_SCREEN_CAPTURE_MODE", mode.toUtf8());
    Quillon *quillon = screen.quillon();
    QSignalSpy failures(quillon, &Quillon::screenSnapshotFailed);
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);

    quillon->screenshotScreen(region, selection);

    // Nothing waits for events between the call and these checks: the refusal has to be complete
    // when screenshotScreen() returns.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(busy.size(), 0);
    QVERIFY(!quillon->isBusy());
    // The recorder was not even asked, so there is no snapshot file to clean up.
    QVERIFY(BrowserHarness::instance().callsOf(QStringLiteral("GstRecorder::requestSnapshot"))
                .isEmpty());
}

void TestQuillonScreenshots::liveSelectionOnTheRecordedMonitor_data()
{
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("whole monitor") << QRect(0, 0, 640, 480) << true;
    // 600 + 40 = 640 and 450 + 30 = 480, the last rectangle that fits. The two rows below add one
    // pixel to one side each, so a check that forgets an axis fails.
    QTest::newRow("touching the bottom right edges") << QRect(600, 450, 40, 30) << true;
    QTest::newRow("one pixel beyond the right edge") << QRect(600, 450, 41, 30) << false;
    QTest::newRow("one pixel beyond the bottom edge") << QRect(600, 450, 40, 31) << false;
}

// A live selection is checked against the recorded monitor of a real X11
// desktop (an Xvfb display of the test's own; Qt itself stays offscreen) and
// then cut from the snapshot pixel for pixel.
void TestQuillonScreenshots::liveSelectionOnTheRecordedMonitor()
{
    QFETCH(QRect, selection);
    QFETCH(bool, accepted);
    // Declared before the scene, so the display is still there when the scene is torn down.
    XvfbServer server;
    QString error;
    QVERIFY2(server.start(QSize(640, 480), &error), qPrintable(error));
    QVERIFY2(server.setMonitors({{"MAIN", QRect(0, 0, 640, 480), true, true}}, &error),
             qPrintable(error));
    // The target is the id the server reports for its output, passed as text because it travels in
    // an environment variable.
    ScreenScene screen(true, {{QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"),
                               QString::number(server.outputId())}});
    QVERIFY(screen.started);
    // The frame is as large as the monitor, so a selection in monitor pixels addresses the same
    // pixels in the snapshot.
    const QImage frame = desktopFrame(QSize(640, 480));
    BrowserHarness::instance().snapshotBytes = png(frame);
    Quillon *quillon = screen.quillon();
    QSignalSpy failures(quillon, &Quillon::screenSnapshotFailed);
    const QStringList before = screen.scene.custodyLines();
    {
        // Only the selection's check asks the display.
        const QByteArray display = qgetenv("DISPLAY");
        // A failing QCOMPARE returns from the test at once. The guard restores the variable on
        // that way out too, so later tests do not keep the name of this display.
        const auto restore = qScopeGuard([display] { qputenv("DISPLAY", display); });
        qputenv("DISPLAY", server.displayName());
        QCOMPARE(quillon->screenRecordingRegionPixelSize(), QSize(640, 480));
        // The selection is checked within this call, so the display's name can be put back before
        // the snapshot arrives and is stored.
        quillon->screenshotScreen(true, selection);
    }
    QVERIFY(screen.scene.session.waitUntilIdle());

    QCOMPARE(failures.size(), accepted ? 0 : 1);
    const QStringList added = screen.scene.custodyLines().mid(before.size());
    QCOMPARE(added.contains(ShotTaken), accepted);
    if (!accepted)
        return;
    const QString evidenceId = screen.evidenceId();
    const QString unpacked = screen.scene.session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString file = fileEndingWith(unpacked, evidenceId + QStringLiteral("-Regionshot.png"));
    QVERIFY(!file.isEmpty());
    // The cut-out keeps the format of the frame, RGB32, so one side needs no conversion.
    QCOMPARE(rgb(QImage(file)), frame.copy(selection));
    QVERIFY(!snapshotFilesRemain());
}

void TestQuillonScreenshots::desktopScreenshotRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("busy");

    // In each row one condition is broken: the kind of acquisition, the recorder, or an idle
    // controller.
    QTest::newRow("web acquisition") << Kind::Web << true << false;
    QTest::newRow("no recorder") << Kind::Screen << false << false;
    QTest::newRow("busy") << Kind::Screen << true << true;
}

void TestQuillonScreenshots::desktopScreenshotRefused()
{
    QFETCH(Kind, kind);
    QFETCH(bool, video);
    QFETCH(bool, busy);
    RecordingSession scene(sessionOptions(kind));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = video;
    QVERIFY(scene.start());
    Quillon *quillon = scene.quillon();
    // Stands for another operation in progress; in the other rows it sets the idle state.
    quillon->setIsBusy(busy);
    QSignalSpy capturing(quillon, &Quillon::screenSnapshotCapturing);
    QSignalSpy failures(quillon, &Quillon::screenSnapshotFailed);

    quillon->screenshotScreen(false);
    // That nothing happens cannot be waited for, so the event loop runs for a while to let a late
    // signal show itself.
    QTest::qWait(400);

    QCOMPARE(capturing.size(), 0);
    QCOMPARE(failures.size(), 0);
    // A refused call must leave the flag as it was: in the busy row it belongs to the other
    // operation and has to stay true.
    QCOMPARE(quillon->isBusy(), busy);
    QVERIFY(BrowserHarness::instance().callsOf(QStringLiteral("GstRecorder::requestSnapshot"))
                .isEmpty());
}

// The operator ends the acquisition while a screenshot is stored: the
// recorder stops at once, the session ends with reason 0 after the store.
void TestQuillonScreenshots::endScreenAcquisitionWhileStoring()
{
    ScreenScene screen;
    QVERIFY(screen.started);
    BrowserHarness &harness = BrowserHarness::instance();
    harness.snapshotBytes = png(desktopFrame());
    Quillon *quillon = screen.quillon();
    // Starts at -1 so that a handler that did not run can be told from one that saw no stop.
    int stopsWhileStoring = -1;
    // The handler needs the connection to remove itself, but connect() returns it after the lambda
    // has been made. The shared pointer is captured first and filled afterwards.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        quillon->eventModel(), &QAbstractItemModel::rowsInserted, quillon,
        [&stopsWhileStoring, connection, quillon, &harness] {
            // The screenshot's first event: the store has begun.
            QObject::disconnect(*connection);
            // The handler has disconnected itself by now, so rows added by this call do not enter
            // it again.
            quillon->endScreenAcquisition(0);
            // Read directly after the call, which shows that the recorder is stopped there and not
            // after the store.
            stopsWhileStoring = harness.recorderStops;
        });

    quillon->screenshotScreen(false);
    // The loop ends with the session, and its result is the reason passed to
    // endScreenAcquisition().
    QCOMPARE(runSessionLoop(60000), 0);

    QCOMPARE(stopsWhileStoring, 1);
    const QStringList rows = screen.scene.custodyLines();
    const int shot = rows.indexOf(ShotTaken);
    QVERIFY(shot >= 0);
    // The search begins at the screenshot's line, so a summary written earlier would not count.
    const int summary = rows.indexOf(QStringLiteral("System|Evidence summary saved (JSON)"), shot);
    QVERIFY(summary > shot);
    // indexOf() gives -1 for a line that is missing, so this proves both that the operator's end
    // was recorded and that it came after the store.
    QVERIFY(rows.indexOf(OperatorEnd) > summary);
    // Ending the acquisition in the middle of the store must still leave evidence that can be
    // unpacked.
    QVERIFY(!screen.scene.session.unpackEvidence(screen.evidenceId()).isEmpty());
}

// The mail view as the screen shows it; a second request while the first is
// busy is ignored.
void TestQuillonScreenshots::mailScreenshotIsTheViewsGrab()
{
    RecordingSession scene(sessionOptions(Kind::Mail));
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    QQuickItem *view = mailView(scene.session);
    QVERIFY(view);
    Quillon *quillon = scene.quillon();
    quillon->setEvidenceComment(QStringLiteral("inbox"));
    const int before = scene.custodyLines().size();

    quillon->screenshotMail(QVariant::fromValue<QObject *>(view));
    // Kept from the first request. A second request that was accepted would have begun new
    // evidence, and the id would differ after the call below.
    const QString evidenceId = scene.session.fixture().session()->evidenceId();
    QVERIFY(quillon->isBusy() && quillon->isScreenshot());
    QCOMPARE(quillon->busyText(), QStringLiteral("Taking\nScreenshot"));
    quillon->screenshotMail(QVariant::fromValue<QObject *>(view));
    QCOMPARE(scene.session.fixture().session()->evidenceId(), evidenceId);
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(!quillon->isScreenshot());
    const QStringList added = scene.custodyLines().mid(before);
    // The filter takes a shot line of whatever wording, the comparison wants the one PNG line:
    // exactly one screenshot, in this format.
    QCOMPARE(added.filter(QStringLiteral("ScreenShot taken")), QStringList{ShotTaken});
    const QString unpacked = scene.session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString file = fileEndingWith(unpacked, evidenceId + QStringLiteral("-Screenshot.png"));
    QVERIFY2(!file.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    const QImage shot = rgb(QImage(file));
    // Nothing in the view changes after the shot, so a fresh grab has to give the same image.
    QCOMPARE(shot, rgb(grabOf(view)));
    // Two blank images would be equal as well. The point (30, 30) lies in the yellow block, which
    // covers x 10 to 59 and y 20 to 49.
    QCOMPARE(shot.pixelColor(30, 30), QColor(0xe0, 0xc0, 0x10));
    QCOMPARE(scene.session.evidenceComment(evidenceId), QStringLiteral("inbox"));
}

// A view gone before the grab: no evidence, flags cleared, and the next
// screenshot works.
// In the mail window the selector's target is the mail panel and its call the plain manual
// screenshot: the evidence is the window's pixels of the rectangle, the selector gone.
void TestQuillonScreenshots::mailRegionSelectorTakesThePanel()
{
    RecordingSession scene(sessionOptions(Kind::Mail));
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    QQuickWindow *window = scene.session.window();
    QQmlComponent component(scene.session.fixture().engine());
    component.setData(MailSelectorHost, QUrl(QStringLiteral("qrc:/tst/MailSelectorHost.qml")));
    // The host gets a parent item but no QObject parent, so this pointer owns it. Being declared
    // after the scene, it goes before the window does.
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(host, qPrintable(component.errorString()));
    host->setParentItem(window->contentItem());
    // The host has to lie above the session's grid, or the grid would cover the panel and the
    // mouse events might not reach the selector.
    host->setZ(scene.session.grid()->z() + 1);
    auto *selector = host->findChild<QQuickItem *>(QStringLiteral("selector"));
    selector->setVisible(true);

    // Outside the panel nothing starts; a drag past its corner stops there.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!selector->property("highlightItem").value<QQuickItem *>());
    // The panel covers x 20 to 220 and y 30 to 180. From (25, 35) the drag can therefore reach 220
    // - 25 = 195 in width and 180 - 35 = 145 in height, although the mouse goes on to (300, 300).
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(25, 35));
    QTest::mouseMove(window, QPoint(60, 60));
    QTest::mouseMove(window, QPoint(300, 300));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(300, 300));
    auto *highlight = selector->property("highlightItem").value<QQuickItem *>();
    QVERIFY(highlight);
    QCOMPARE(QRectF(highlight->position(), highlight->size()), QRectF(25, 35, 195, 145));
    auto *take = selector->findChild<QQuickItem *>(QStringLiteral("takeEvidenceButton"));
    QVERIFY(take);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      take->mapToScene(QPointF(take->width() / 2, take->height() / 2)).toPoint());
    // The selector is hidden as part of the click, before events are processed further, so it
    // cannot appear in the picture of the window.
    QVERIFY(!selector->isVisible());
    const QString evidenceId = scene.session.fixture().session()->evidenceId();
    QCOMPARE(scene.session.fixture().session()->evidenceType(), Enums::EvidenceType::Regionshot);
    QVERIFY(scene.session.waitUntilIdle());

    // The highlight is measured in logical units, the window's grab in device pixels. At a ratio
    // of 2 the rectangle would start at (50, 70) and be 390 x 290.
    const qreal ratio = window->devicePixelRatio();
    const QRect device = QRectF(25 * ratio, 35 * ratio, 195 * ratio, 145 * ratio).toRect();
    QStringList files;
    const QImage shot = scene.session.evidenceImage(evidenceId, &files);
    QVERIFY2(!shot.isNull(), qPrintable(files.join(u' ')));
    QCOMPARE(shot, rgb(window->grabWindow().copy(device)));
    // At a ratio of 1 this is window point (25 + 20, 35 + 20) = (45, 55), or (25, 25) inside the
    // panel, which falls in the yellow block.
    QCOMPARE(shot.pixelColor(20, 20), QColor(0xe0, 0xc0, 0x10));
}

void TestQuillonScreenshots::mailScreenshotWithoutView()
{
    RecordingSession scene(sessionOptions(Kind::Mail));
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    Quillon *quillon = scene.quillon();
    const int before = scene.custodyLines().size();
    LogCapture log;

    // An empty variant holds no object, so there is nothing to grab.
    quillon->screenshotMail(QVariant());
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(!quillon->isScreenshot());
    // The failed attempt leaves no custody line, which is why the count from before it can serve
    // again after the second attempt.
    QCOMPARE(scene.custodyLines().size(), before);
    QCOMPARE(log.messagesContaining(QStringLiteral("Quillon failed to save the mail screenshot"))
                 .size(),
             1);

    // A proper view right after the failure shows that no busy or screenshot flag was left to
    // block the next request.
    QQuickItem *view = mailView(scene.session);
    QVERIFY(view);
    quillon->screenshotMail(QVariant::fromValue<QObject *>(view));
    QVERIFY(scene.session.waitUntilIdle());
    QCOMPARE(scene.custodyLines().mid(before).filter(QStringLiteral("ScreenShot taken")).size(),
             1);
}

void TestQuillonScreenshots::mobileScreenshot_data()
{
    QTest::addColumn<bool>("writes");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("a PNG") << true << png(desktopFrame());
    // No file at the path and a file of zero bytes are different cases with the same outcome: no
    // evidence and one log message.
    QTest::newRow("nothing") << false << QByteArray();
    QTest::newRow("an empty file") << true << QByteArray();
}

// Evidence only when the front end wrote a non-empty file at the path.
void TestQuillonScreenshots::mobileScreenshot()
{
    QFETCH(bool, writes);
    QFETCH(QByteArray, bytes);
    RecordingSession scene(sessionOptions(Kind::Mobile));
    QVERIFY(scene.isValid());
    QVERIFY(scene.start());
    BrowserHarness &harness = BrowserHarness::instance();
    // Assigned just for rows that write, so that an empty file can be told from no file at all.
    if (writes)
        harness.deviceScreenshot = bytes;
    Quillon *quillon = scene.quillon();
    const int before = scene.custodyLines().size();
    LogCapture log;

    quillon->screenshotMobile(QVariant());
    QVERIFY(quillon->isBusy() && quillon->isScreenshot());
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(!quillon->isScreenshot());
    const QString evidenceId = scene.session.fixture().session()->evidenceId();
    const QList<QStringList> asked =
        harness.callsOf(QStringLiteral("MobileController::screenshot"));
    // The front end is asked once and its first argument is the path, which already carries the id
    // and name of the evidence.
    QCOMPARE(asked.size(), 1);
    const QString path = asked.constFirst().value(0);
    QVERIFY(path.endsWith(evidenceId + QStringLiteral("-Screenshot.png")));
    const QStringList added = scene.custodyLines().mid(before);
    // Both rows without a usable file have empty bytes, so this one value covers them.
    const bool stored = !bytes.isEmpty();
    QCOMPARE(added.filter(QStringLiteral("ScreenShot taken")).size(), stored ? 1 : 0);
    // The message has to name the path that was asked for, not merely say that a screenshot
    // failed.
    QCOMPARE(log.messagesContaining(QStringLiteral("Quillon failed to create mobile screenshot: ")
                                    + path)
                 .size(),
             stored ? 0 : 1);
    if (!stored)
        return;
    const QString unpacked = scene.session.unpackEvidence(evidenceId);
    QVERIFY2(!unpacked.isEmpty(), "the evidence was not finalised");
    const QString file = fileEndingWith(unpacked, evidenceId + QStringLiteral("-Screenshot.png"));
    QVERIFY(!file.isEmpty());
    QCOMPARE(rgb(QImage(file)), rgb(desktopFrame()));
}

// Without a usable target every answer is "none"; the title and the mode are
// read again at each call.
void TestQuillonScreenshots::screenSlotsReadTheTargetAtEachCall()
{
    // Video is off, as these calls concern the target and not a recording.
    ScreenScene screen(false, {{QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"), QStringLiteral("0")},
                               {QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS"), QString()},
                               {QStringLiteral("NORVA_SCREEN_CAPTURE_TITLE"),
                                QStringLiteral("Report.odt")}});
    QVERIFY(screen.started);
    Quillon *quillon = screen.quillon();
    QVERIFY(!quillon->screenCaptureAvailable());
    QCOMPARE(quillon->screenCaptureTitle(), QStringLiteral("Report.odt"));
    QVERIFY(quillon->screenRecordingRegion().isNull());
    QVERIFY(quillon->screenScreenshotRegion().isNull());
    // A monitor mode without a recorded rectangle: an empty size, not an invalid one.
    QCOMPARE(quillon->screenRecordingRegionPixelSize(), QSize(0, 0));
    QCOMPARE(quillon->screenRecordingRegionScreen(), -1);

    // A window that no longer exists.
    qputenv("NORVA_SCREEN_CAPTURE_MODE", "window");
    qputenv("NORVA_SCREEN_CAPTURE_TARGET", "4294967295");
    qputenv("NORVA_SCREEN_CAPTURE_PROCESS", "1");
    qputenv("NORVA_SCREEN_CAPTURE_TITLE", "Notes");
    QVERIFY(!quillon->screenCaptureAvailable());
    QCOMPARE(quillon->screenCaptureTitle(), QStringLiteral("Notes"));
    // QSize() is -1 x -1 and invalid, unlike the 0 x 0 expected above, so the two modes can be
    // told apart by the size alone.
    QCOMPARE(quillon->screenRecordingRegionPixelSize(), QSize());
    QVERIFY(quillon->screenRecordingRegion().isNull());
    QCOMPARE(quillon->screenRecordingRegionScreen(), -1);
}

// X11 cannot hide a window from a desktop recorder: refused, and said once.
void TestQuillonScreenshots::captureExclusionIsRefused()
{
    ScreenScene screen(false);
    QVERIFY(screen.started);
    Quillon *quillon = screen.quillon();
    // Opened before the first call, since the single message is expected from the first refusal.
    LogCapture log;
    const QVariant window = screen.scene.window();

    // The window is passed twice, then an item that is not a window, then no object at all. Each
    // call returns false, and the four together leave one message.
    QVERIFY(!quillon->excludeCaptureWindow(window));
    QVERIFY(!quillon->excludeCaptureWindow(window));
    QVERIFY(!quillon->excludeCaptureWindow(
        QVariant::fromValue<QObject *>(screen.scene.session.grid())));
    QVERIFY(!quillon->excludeCaptureWindow(QVariant()));

    QCOMPARE(log.messagesContaining(QStringLiteral("cannot be excluded from screen capture"))
                 .size(),
             1);
}

QTEST_MAIN(TestQuillonScreenshots)
#include "tst_quillonscreenshots.moc"

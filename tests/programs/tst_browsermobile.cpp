#include "browserlaunch.h"
#include "colourbandstream.h"
#include "desktopdriver.h"
#include "finalizationservices.h"
#include "localhttpserver.h"
#include "mirroringtestbed.h"
#include "screengrab.h"
#include "shownwindows.h"
#include "signalwait.h"
#include "startupservices.h"
#include "testfiles.h"
#include "videoprobe.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

const QSize screenSize(1920, 1080);
// Where the window's parts lie on a 1920 x 1080 screen: the A4 page is 1522 wide from x 199
// over the whole height, its header 20 high and its footer 135. The action column (100 wide)
// centres its two buttons, 35 high with a separator of 9, below the 50 of the logo; the
// mirrored screen fills the rest of the row.
const QPoint captureButton(249, 485);
const QPoint stopButton(249, 529);
const QRect mobileRegion(299, 20, 1422, 925);
// The busy text of the notification box (yellow), under its busy indicator.
const QRect busyTextArea(206, 1017, 96, 24);
// The capture menu opens beside the column, its Screenshot row above the button's bottom.
const QPoint screenshotRow(400, 457);
const QPoint manualRow(400, 509);
const QColor menuPanel(0x14, 0x2A, 0x4B);
const QColor hoverColour(0x28, 0x4A, 0x79);
constexpr int tolerance = 6;

bool near(const QColor &actual, QRgb expected)
{
    return qAbs(actual.red() - qRed(expected)) <= tolerance
           && qAbs(actual.green() - qGreen(expected)) <= tolerance
           && qAbs(actual.blue() - qBlue(expected)) <= tolerance;
}

QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// The names of the bands the image does not show where they belong: the frame as the
// picture's area shows it, eight bands of equal width left to right.
QStringList missingBands(const QImage &image, const QRectF &frame)
{
    QStringList missing;
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        const QPointF centre(frame.left() + (2 * band + 1) * frame.width() / 16,
                             frame.center().y());
        const ColourBand &expected = ColourBandStream::bands()[band];
        if (!near(image.pixelColor(centre.toPoint()), expected.rgb))
            missing << QString::fromLatin1(expected.name);
    }
    return missing;
}

// The device's frame letterboxed in the mirrored screen's area: its height less 10, centred.
QRectF shownFrame(const QSize &video)
{
    const qreal height = mobileRegion.height() - 10;
    const qreal width = height * video.width() / video.height();
    return QRectF(mobileRegion.center().x() - width / 2 + 0.5,
                  mobileRegion.center().y() - height / 2 + 0.5, width, height);
}

// The number of yellow pixels of the screen's area, as the busy text's are: the text is drawn
// with subpixel antialiasing, so few of them have its colour exactly. The area alone is
// grabbed, so that a short state is not missed.
int yellowPixels(const QRect &area)
{
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 0xA0 && colour.green() > 0x80 && colour.blue() < 0x60 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// A mobile acquisition of the real program as the case manager starts it, on a 1920 x 1080
// display of the test's own without a window manager (GLX through Mesa), Debian's adb joined
// to the fake device, driven by the X server's own pointer as a person drives it.
class TestBrowserMobile : public QObject
{
    Q_OBJECT

public:
    explicit TestBrowserMobile(XvfbServer &server)
        : m_server(server)
    {
    }

private slots:
    void initTestCase();
    void screenshotThenStop();

private:
    bool startAcquisition(BrowserLaunch &launch, const StartupServices &services,
                          FinalizationServices &finalization, LocalHttpServer &documents);
    // Where the program's shown windows are.
    QList<QRect> shownWindows(qint64 pid) const;
    QImage grab(const QString &name) const;
    // Points there and clicks once the spot beside it shows the colour: a window just
    // mapped, or a menu just opened, may not yet take a click.
    bool clickWhenShown(DesktopDriver &driver, const QPoint &point, const QPoint &beside,
                        const QColor &colour) const;

    XvfbServer &m_server;
    std::unique_ptr<MirroringTestbed> m_bed;
};

void TestBrowserMobile::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    m_bed = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    QVERIFY2(m_bed->isValid(), qPrintable(m_bed->error()));
}

QList<QRect> TestBrowserMobile::shownWindows(qint64 pid) const
{
    QList<QRect> geometries;
    for (const quint32 window :
         ::shownWindows(m_server, {QStringLiteral("--pid"), QString::number(pid)}))
        geometries << m_server.windowGeometry(window);
    return geometries;
}

QImage TestBrowserMobile::grab(const QString &name) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}

bool TestBrowserMobile::clickWhenShown(DesktopDriver &driver, const QPoint &point,
                                       const QPoint &beside, const QColor &colour) const
{
    return driver.moveTo(point)
           && SignalWait::polling([&] { return screen().pixelColor(beside) == colour; }, 30000,
                                  100)
           && driver.press(Qt::LeftButton) && driver.release(Qt::LeftButton);
}

// The case manager's hand-off of a mobile acquisition of the fake device; adb, the
// mirroring server file, the mirroring settings and the audio app as the test bed set them
// for this process, the evidence finalised through services of the test's own.
bool TestBrowserMobile::startAcquisition(BrowserLaunch &launch, const StartupServices &services,
                                         FinalizationServices &finalization,
                                         LocalHttpServer &documents)
{
    if (!launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true}, "
                                  "\"video\": {\"enabled\": true}}}")
        || !finalization.setUp() || !launch.finalizeThrough(finalization, services, documents))
        return false;
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    launch.set(QStringLiteral("NORVA_MOBILE"), m_bed->serial());
    launch.set(QStringLiteral("NORVA_USERNAME"), QStringLiteral("Ada"));
    launch.set(QStringLiteral("NORVA_USERSURNAME"), QStringLiteral("Lovelace"));
    for (const char *name : {"PATH", "ANDROID_ADB_SERVER_PORT", "QTSCRCPY_SERVER_PATH",
                             "QTSCRCPY_CONFIG_PATH", "SNDCPY_APK", "PULSE_SERVER"})
        launch.set(QString::fromLatin1(name), qEnvironmentVariable(name));
    return launch.start();
}

// Full screen with the device's colour bands; Screenshot from the capture menu gives a PNG
// evidence of the device's frame with its digest; Stop shows the closing, closes the session
// and leaves the device's video.
void TestBrowserMobile::screenshotThenStop()
{
    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    FinalizationServices finalization;
    LocalHttpServer documents;
    VERIFY_LAUNCH(startAcquisition(launch, services, finalization, documents), launch);
    const QRectF frame = shownFrame(m_bed->device().settings().videoSize);
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] {
                          return !launch.isRunning()
                                 || (shownWindows(launch.processId())
                                         .contains(QRect(QPoint(0, 0), screenSize))
                                     && missingBands(screen(), frame).isEmpty());
                      },
                      120000, 250)
                      && launch.isRunning(),
                  launch);
    const QImage mirrored = grab(QStringLiteral("mobile-program-mirroring"));
    QCOMPARE(missingBands(mirrored, frame), QStringList());
    QCOMPARE(shownWindows(launch.processId()), QList<QRect>{QRect(QPoint(0, 0), screenSize)});
    const QString log = launch.log();
    QVERIFY2(log.contains(QLatin1String("Session window loaded: qrc:/ContainerMobile.qml")),
             qPrintable(log));
    QVERIFY(!log.contains(QLatin1String("not available in this build")));

    // The menu opens on hover; its Screenshot row shows the pointer over it.
    DesktopDriver driver(m_server.displayName());
    QVERIFY2(driver.moveTo(captureButton), qPrintable(driver.error()));
    QVERIFY(SignalWait::polling([&] { return screen().pixelColor(manualRow) == menuPanel; }, 30000,
                                100));
    QVERIFY2(driver.moveTo(screenshotRow), qPrintable(driver.error()));
    const QPoint besideLabel = screenshotRow + QPoint(100, 0);
    QVERIFY(SignalWait::polling([&] { return screen().pixelColor(besideLabel) == hoverColour; },
                                30000, 100));
    grab(QStringLiteral("mobile-program-capture-menu"));
    QVERIFY2(driver.press(Qt::LeftButton) && driver.release(Qt::LeftButton),
             qPrintable(driver.error()));
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] {
                          return !launch.isRunning()
                                 || !launch.evidenceFiles(QStringLiteral(".png")).isEmpty();
                      },
                      60000, 250)
                      && launch.isRunning(),
                  launch);
    const QStringList shots = launch.evidenceFiles(QStringLiteral(".png"));
    QCOMPARE(shots.size(), 1);
    const QImage shot(shots.constFirst());
    QVERIFY(shot.save(QStringLiteral(TEST_ARTIFACTS "/mobile-program-screenshot-evidence.png")));
    QCOMPARE(shot.size(), m_bed->device().settings().videoSize);
    QCOMPARE(missingBands(shot, QRectF(QPointF(0, 0), shot.size())), QStringList());
    QCOMPARE(launch.storedDigests(shots.constFirst()), QStringList{sha256sum(shots.constFirst())});

    // Stop: the notification box shows the closing while the session ends.
    const QPoint besideStop = stopButton + QPoint(17, 0);
    QVERIFY2(clickWhenShown(driver, stopButton, besideStop, hoverColour),
             qPrintable(driver.error()));
    // A line of text, not a stray pixel; the session ends soon after.
    bool closingShown = false;
    QVERIFY(SignalWait::polling(
        [&] {
            closingShown = yellowPixels(busyTextArea) >= 20;
            return closingShown || !launch.isRunning();
        },
        30000, 5));
    grab(QStringLiteral("mobile-program-closing"));
    QVERIFY(closingShown);
    QCOMPARE(launch.finish(), 0);
    const QStringList rows = launch.custodyRows();
    // The device's connection, the screenshot's evidence finalised whole, and the end.
    for (const QString &expected :
         {QStringLiteral("System|Device %1 connected|").arg(m_bed->serial()),
          QStringLiteral("User|User pressed Screenshot|"),
          QStringLiteral("System|Evidence archive saved|"),
          QStringLiteral("System|Local evidence report saved (PDF)|"),
          QStringLiteral("System|Evidence timestamped|"),
          QStringLiteral("User|User pressed Stop Acquisition|"),
          QStringLiteral("System|User-Initiated Termination: The user manually ended the "
                         "acquisition process.|")})
        QVERIFY2(rows.filter(expected).size() == 1, qPrintable(expected + '\n' + rows.join('\n')));
    QCOMPARE(rows.constLast(), QStringLiteral("System|Session Closed|"));
    const QStringList videos = QDir(launch.acquisitionFolder())
                                   .entryList({QStringLiteral("*-Video-Device.mp4")}, QDir::Files);
    QCOMPARE(videos.size(), 1);
    VideoProbe video;
    QString error;
    QVERIFY2(video.probe(QDir(launch.acquisitionFolder()).filePath(videos.constFirst()), &error),
             qPrintable(error));
    QVERIFY2(video.durationMs > 0, qPrintable(QString::number(video.durationMs)));
    // The investigator's options went to the settings folder named, not beside the program.
    QVERIFY(QFileInfo::exists(QDir(m_bed->configFolder()).filePath("userdata.ini")));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(screenSize, &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");
    QGuiApplication app(argc, argv);
    TestBrowserMobile test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsermobile.moc"

#include "browserlaunch.h"
#include "desktopdriver.h"
#include "pulseaudioserver.h"
#include "videoprobe.h"
#include "screengrab.h"
#include "shownwindows.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// The panel, 420 x 80 at the top centre of the 1920 x 1080 screen, and the centres of its
// three buttons at the right end of its control row.
const QRect panelGeometry(750, 24, 420, 80);
const QPoint screenshotButton(1080, 70);
const QPoint regionButton(1114, 70);
const QPoint stopButton(1148, 70);
const QColor hoverColour(0x28, 0x4A, 0x79);
// Where a selection's toolbar puts Take Evidence: above the selection, 86 and 18 from its
// left and top edge.
QPoint takeEvidenceButton(const QRect &selection)
{
    return QPoint(qMax(4, qMin(selection.x() + 2, 1920 - 108)) + 86, selection.y() - 42 + 18);
}

// The capture target: four vertical bands of known colours over the whole screen.
class PatternWindow : public QRasterWindow
{
public:
    static QColor colourAt(int x) { return bands[qBound(0, x * 4 / 1920, 3)]; }

    // The pattern as the screen shows it over that rectangle.
    static QImage pattern(const QRect &area)
    {
        QImage image(area.size(), QImage::Format_RGB32);
        for (int x = 0; x < area.width(); ++x) {
            const QRgb colour = colourAt(area.x() + x).rgb();
            for (int y = 0; y < area.height(); ++y)
                image.setPixel(x, y, colour);
        }
        return image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, pattern(QRect(0, 0, width(), height())));
    }

private:
    static inline const QColor bands[4] = {QColor(0xC0, 0x30, 0x30), QColor(0x30, 0xA0, 0x40),
                                           QColor(0x30, 0x50, 0xC0), QColor(0xE0, 0xE0, 0x40)};
};

// The share of pixels of the image that differ from the expected one by more than a little.
double differingShare(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y);
            const QColor e = expected.pixelColor(x, y);
            if (qAbs(a.red() - e.red()) > 8 || qAbs(a.green() - e.green()) > 8
                || qAbs(a.blue() - e.blue()) > 8)
                ++differing;
        }
    }
    return double(differing) / (qint64(actual.width()) * actual.height());
}

} // namespace

// A screen acquisition of the real program with the real recorder, on a 1920 x 1080 display
// of the test's own without a window manager, a window of the test's own as what is
// recorded, driven by the X server's own pointer as a person drives it.
class TestScreenProgram : public QObject
{
    Q_OBJECT

public:
    TestScreenProgram(XvfbServer &server, PulseAudioServer &sound)
        : m_server(server), m_sound(sound)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenshotsThenStop_data();
    void screenshotsThenStop();
    void endsWithoutStop_data();
    void endsWithoutStop();

private:
    bool startAcquisition(BrowserLaunch &launch, const StartupServices &services,
                          const QString &mode, const QString &region);
    // Where the program's shown windows are, and how many of them cover the whole screen.
    QList<QRect> shownWindows(qint64 pid) const;
    int fullScreenWindows(qint64 pid) const;
    // The panel once it shows; none when it does not.
    quint32 panelWindow() const;
    QImage grab(const QString &name) const;
    bool waitForEvidence(BrowserLaunch &launch, int count) const;
    // The evidence file as its sealed package holds it, unpacked with 7-Zip: the
    // loose file goes once the package is published. Empty when there is none.
    QString sealedCopy(const QString &file);
    // Points at the icon button there and clicks once it shows the pointer over it: a window
    // just mapped may not yet take a click.
    bool clickWhenHighlighted(DesktopDriver &driver, const QPoint &centre) const;
    // Drags over the open selector and takes the selection it keeps.
    bool selectAndTake(DesktopDriver &driver, const QRect &drawn, const QRect &kept, qint64 pid,
                       int coveringBefore, const QString &grabName);

    XvfbServer &m_server;
    QTemporaryDir m_unpacked;
    PulseAudioServer &m_sound;
    std::unique_ptr<PatternWindow> m_target;
};

void TestScreenProgram::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
}

void TestScreenProgram::init()
{
    m_target = std::make_unique<PatternWindow>();
    m_target->setTitle(QStringLiteral("Evidence window"));
    m_target->setGeometry(0, 0, 1920, 1080);
    m_target->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_target.get()));
}

void TestScreenProgram::cleanup()
{
    m_target.reset();
}

quint32 TestScreenProgram::panelWindow() const
{
    // The panel is mapped once the recording has started, a moment after its custody row.
    quint32 panel = 0;
    SignalWait::polling(
        [&] {
            panel = ::shownWindows(m_server,
                                   {QStringLiteral("--name"), QStringLiteral("^SABLONET$")})
                        .value(0);
            return panel != 0;
        },
        30000, 100);
    return panel;
}

QList<QRect> TestScreenProgram::shownWindows(qint64 pid) const
{
    QList<QRect> geometries;
    for (const quint32 window :
         ::shownWindows(m_server, {QStringLiteral("--pid"), QString::number(pid)}))
        geometries << m_server.windowGeometry(window);
    return geometries;
}

int TestScreenProgram::fullScreenWindows(qint64 pid) const
{
    return int(shownWindows(pid).count(QRect(0, 0, 1920, 1080)));
}

QImage TestScreenProgram::grab(const QString &name) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}

QString TestScreenProgram::sealedCopy(const QString &file)
{
    const QString package = QFileInfo(file).absolutePath() + QStringLiteral(".zip");
    if (!SignalWait::polling([&] { return QFileInfo::exists(package); }, 60000, 250))
        return QString();
    const QString into = m_unpacked.filePath(QFileInfo(file).completeBaseName());
    const QString name = QFileInfo(file).fileName();
    if (!unpackedFiles(QFileInfo(package).absolutePath(), into, name).contains(name))
        return QString();
    QDirIterator found(into, {name}, QDir::Files, QDirIterator::Subdirectories);
    return found.hasNext() ? found.next() : QString();
}

bool TestScreenProgram::waitForEvidence(BrowserLaunch &launch, int count) const
{
    return SignalWait::polling(
               [&] {
                   return !launch.isRunning()
                          || launch.evidenceFiles(QStringLiteral(".png")).size() >= count;
               },
               60000, 250)
           && launch.isRunning();
}

bool TestScreenProgram::startAcquisition(BrowserLaunch &launch, const StartupServices &services,
                                         const QString &mode, const QString &region)
{
    if (!launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true}, "
                                  "\"video\": {\"enabled\": true}}}"))
        return false;
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    launch.set(QStringLiteral("PULSE_SERVER"), m_sound.address());
    launch.set(QStringLiteral("NORVA_SCREEN_CAPTURE_MODE"), mode);
    launch.set(QStringLiteral("NORVA_SCREEN_CAPTURE_TITLE"), QStringLiteral("Evidence window"));
    if (mode == QLatin1String("window")) {
        launch.set(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"),
                   QString::number(m_target->winId()));
        launch.set(QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS"),
                   QString::number(QCoreApplication::applicationPid()));
    } else {
        launch.set(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"),
                   QString::number(m_server.outputId()));
        if (!region.isEmpty())
            launch.set(QStringLiteral("NORVA_SCREEN_CAPTURE_REGION"), region);
    }
    return launch.start()
           && SignalWait::polling(
               [&] {
                   return !launch.isRunning()
                          || (QFileInfo::exists(launch.database())
                              && launch.custodyRows().contains(
                                  QStringLiteral("System|Recording Started|")));
               },
               90000, 250)
           && launch.isRunning();
}

bool TestScreenProgram::clickWhenHighlighted(DesktopDriver &driver, const QPoint &centre) const
{
    // Beside the icon, inside the rounded highlight of both kinds of icon button.
    const QPoint beside = centre + QPoint(11, 0);
    return driver.moveTo(centre)
           && SignalWait::polling(
               [&] {
                   return QGuiApplication::primaryScreen()->grabWindow(0).toImage().pixelColor(
                              beside)
                          == hoverColour;
               },
               30000, 100)
           && driver.press(Qt::LeftButton) && driver.release(Qt::LeftButton);
}

bool TestScreenProgram::selectAndTake(DesktopDriver &driver, const QRect &drawn,
                                      const QRect &kept, qint64 pid, int coveringBefore,
                                      const QString &grabName)
{
    if (!SignalWait::polling([&] { return fullScreenWindows(pid) > coveringBefore; }, 30000,
                             100))
        return false;
    // The selector draws its toolbar once the drag has ended; Take Evidence then sits above.
    const QPoint take = takeEvidenceButton(kept);
    // A drag that reaches the selector before it takes input leaves no selection: the hand
    // drags again, as a person would. The toolbar shows a kept selection; between its first
    // two buttons is its own colour.
    bool toolbar = false;
    for (int attempt = 0; attempt < 3 && !toolbar; ++attempt) {
        if (!driver.drag(drawn.topLeft(), drawn.bottomRight() + QPoint(1, 1)))
            return false;
        toolbar = SignalWait::polling(
            [&] {
                const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                return screen.pixelColor(take.x() - 51, take.y()) == QColor(0x14, 0x2A, 0x4B);
            },
            5000, 100);
    }
    grab(grabName);
    return toolbar && clickWhenHighlighted(driver, take)
           && SignalWait::polling([&] { return fullScreenWindows(pid) == coveringBefore; },
                                  30000, 100);
}

void TestScreenProgram::screenshotsThenStop_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("region");
    // What the whole screenshot shows, in screen coordinates.
    QTest::addColumn<QRect>("captured");
    // The rectangle dragged on the screen, and what of it the region screenshot keeps.
    QTest::addColumn<QRect>("drawn");
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<bool>("outlined");
    QTest::newRow("screen") << "screen" << QString() << QRect(0, 0, 1920, 1080)
                            << QRect(400, 300, 700, 400) << QRect(400, 300, 700, 400) << false;
    // The region under the panel; a drag reaching beyond it keeps its part inside.
    QTest::newRow("region") << "region" << "600,0,800,600" << QRect(600, 0, 800, 600)
                            << QRect(700, 200, 900, 300) << QRect(700, 200, 700, 300) << true;
    QTest::newRow("window") << "window" << QString() << QRect(0, 0, 1920, 1080)
                            << QRect(400, 300, 700, 400) << QRect(400, 300, 700, 400) << false;
}

// Screenshot, region screenshot and Stop from the panel: the evidence shows the target where
// the panel stood, the region what was selected, and the acquisition ends with its video.
void TestScreenProgram::screenshotsThenStop()
{
    QFETCH(QString, mode);
    QFETCH(QString, region);
    QFETCH(QRect, captured);
    QFETCH(QRect, drawn);
    QFETCH(QRect, kept);
    QFETCH(bool, outlined);
    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    VERIFY_LAUNCH(startAcquisition(launch, services, mode, region), launch);
    QVERIFY(services.received().endsWith("RECORDING\n"));
    const quint32 panel = panelWindow();
    QVERIFY(panel);
    QCOMPARE(m_server.windowGeometry(panel), panelGeometry);
    const qint64 pid = launch.processId();
    // Nothing of the program covers the screen: beside the panel only the four windows of a
    // recorded region's band, two pixels outside it, with the target still showing inside.
    // The outline is shown once the panel has heard of the start, just after its row.
    QVERIFY(SignalWait::polling(
        [&] { return shownWindows(pid).size() == (outlined ? 5 : 1); }, 30000, 100));
    QCOMPARE(fullScreenWindows(pid), 0);
    const QPoint band = captured.topLeft() + QPoint(-2, captured.height() / 2);
    const QPoint inside = captured.center();
    QImage screen;
    QVERIFY(SignalWait::polling(
        [&] {
            screen = grab(QStringLiteral("program-%1-recording").arg(mode));
            return !outlined || screen.pixelColor(band) == QColor(0xF9, 0xC7, 0x12);
        },
        30000, 100));
    QCOMPARE(screen.pixelColor(inside), PatternWindow::colourAt(inside.x()));

    DesktopDriver driver(m_server.displayName());
    QVERIFY2(clickWhenHighlighted(driver, screenshotButton), qPrintable(driver.error()));
    VERIFY_LAUNCH(waitForEvidence(launch, 1), launch);
    const QString loose = launch.evidenceFiles(QStringLiteral(".png")).at(0);
    const QString whole = sealedCopy(loose);
    QVERIFY2(!whole.isEmpty(), qPrintable(loose));
    const QImage shot(whole);
    QCOMPARE(shot.size(), captured.size());
    QVERIFY2(differingShare(shot, PatternWindow::pattern(captured)) < 0.01, qPrintable(whole));
    QCOMPARE(launch.storedDigests(loose), QStringList{sha256sum(whole)});

    QVERIFY2(clickWhenHighlighted(driver, regionButton), qPrintable(driver.error()));
    VERIFY_LAUNCH(selectAndTake(driver, drawn, kept, pid, 0,
                                 QStringLiteral("program-%1-selection").arg(mode)), launch);
    VERIFY_LAUNCH(waitForEvidence(launch, 2), launch);
    const QString loosePart = launch.evidenceFiles(QStringLiteral(".png")).at(1);
    const QString part = sealedCopy(loosePart);
    QVERIFY2(!part.isEmpty(), qPrintable(loosePart));
    const QImage regionShot(part);
    QCOMPARE(regionShot.size(), kept.size());
    QVERIFY2(differingShare(regionShot, PatternWindow::pattern(kept)) < 0.01, qPrintable(part));
    QCOMPARE(launch.storedDigests(loosePart), QStringList{sha256sum(part)});
    grab(QStringLiteral("program-%1-after-region").arg(mode));

    QVERIFY2(clickWhenHighlighted(driver, stopButton), qPrintable(driver.error()));
    QCOMPARE(launch.finish(), 0);
    const QStringList rows = launch.custodyRows();
    for (const QString &expected :
         {QStringLiteral("User-Initiated Termination: The user manually ended the acquisition "
                         "process."),
          QStringLiteral("Recording Ended"), QStringLiteral("Session Closed")})
        QVERIFY2(rows.contains(QStringLiteral("System|%1|").arg(expected)),
                 qPrintable(rows.join('\n')));
    // The video lasts what the recorder said it recorded.
    const QStringList videos = QDir(launch.acquisitionFolder())
                                   .entryList({QStringLiteral("*-Video*.mp4")}, QDir::Files);
    QCOMPARE(videos.size(), 1);
    VideoProbe video;
    QString error;
    QVERIFY2(video.probe(QDir(launch.acquisitionFolder()).filePath(videos.at(0)), &error),
             qPrintable(error));
    const QStringList recorded = runSqlite3(
        launch.database(),
        QStringLiteral("SELECT VideoDuration FROM AcquisitionMeta WHERE VideoDuration IS NOT NULL;"));
    QCOMPARE(recorded.size(), 1);
    QVERIFY2(qAbs(recorded.at(0).toLongLong() - video.durationMs) <= 100,
             qPrintable(QStringLiteral("recorder %1 ms, file %2 ms")
                            .arg(recorded.at(0))
                            .arg(video.durationMs)));
}

void TestScreenProgram::endsWithoutStop_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("closeTarget");
    QTest::addColumn<QString>("termination");
    // A recorded window that goes away ends the acquisition by itself.
    QTest::newRow("target window closed")
        << "window" << true
        << "Auto-Close Post-Acquisition: The system automatically closed the session after "
           "completing the acquisition.";
    // Closing the panel from outside, as a window manager's close button does, is a stop.
    QTest::newRow("panel closed") << "screen" << false
                                  << "User-Initiated Termination: The user manually ended the "
                                     "acquisition process.";
}

void TestScreenProgram::endsWithoutStop()
{
    QFETCH(QString, mode);
    QFETCH(bool, closeTarget);
    QFETCH(QString, termination);
    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    VERIFY_LAUNCH(startAcquisition(launch, services, mode, QString()), launch);
    if (closeTarget) {
        m_target.reset();
    } else {
        const quint32 panel = panelWindow();
        QVERIFY(panel);
        QVERIFY(m_server.requestClose(panel));
    }
    QCOMPARE(launch.finish(), 0);
    const QStringList rows = launch.custodyRows();
    QVERIFY2(rows.contains(QStringLiteral("System|%1|").arg(termination)),
             qPrintable(rows.join('\n')));
    QCOMPARE(rows.filter(QStringLiteral("|Session Closed|")).size(), 1);
}

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1920, 1080), &error)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    PulseAudioServer sound;
    if (!sound.start("screen-acquisition", &error)) {
        std::fprintf(stderr, "PulseAudio did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");
    QGuiApplication app(argc, argv);
    TestScreenProgram test(server, sound);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenprogram.moc"

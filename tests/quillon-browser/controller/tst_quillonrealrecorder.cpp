#include "enginetestsupport.h"
#include "logcapture.h"
#include "recordingsession.h"
#include "xvfbtestmain.h"

#include "acquisitionkinds/gstrecorder.h"
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "process/startup/readinesshandshake.h"

#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Started = QStringLiteral("System|Recording Started");
const QString StartFailed = QStringLiteral("System|Recording Start failed");
// The controller's own start watchdog ends a start that never confirms after 60000 ms.
constexpr int StartSettledMs = 180000;
constexpr int FirstFrameMs = 60000;

XvfbServer *ownDisplay = nullptr;

CaptureSession::Options webSession()
{
    CaptureSession::Options options = RecordingSession::optionsFor(QuillonFixture::Kind::Web);
    options.programNeighbours = TestNeighbours::Neighbour::Recorder;
    // No case manager listens.
    options.environment.insert(QString::fromLatin1(ReadinessHandshake::ChannelEnv), QString());
    return options;
}

// The recorder writes its log into the browser's log folder, which the browser made.
void makeLogFolder()
{
    QDir().mkpath(FileSystemUtil::AppDataDir + QStringLiteral("/log"));
}

bool settled(RecordingSession &scene, const QString &row)
{
    return CaptureSession::waitFor(
        [&] { return scene.custodyLines().contains(row); }, StartSettledMs);
}

// The recorded files of the acquisition folder, by the recorder's numbering.
QStringList videoFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*-Video*.mp4")}, QDir::Files, QDir::Name);
}

// A window of one colour on the display, for the recording to show.
class ColourWindow : public QRasterWindow
{
public:
    explicit ColourWindow(const QColor &colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

} // namespace

// The program's recorder client with the real recorder program of build/bin, started from
// beside the test as the browser starts it, recording the test's own display.
class TestQuillonRealRecorder : public QObject
{
    Q_OBJECT

private slots:
    void recordingStartedAndEnded();
    void screenRecordingWithSnapshot();
    void recorderUnableToReadTheDisplay();
};

// Through the controller: the window's first recorded frame is the confirmed start, and the
// end gives the duration of a real video file.
void TestQuillonRealRecorder::recordingStartedAndEnded()
{
    RecordingSession scene(webSession());
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    QVERIFY(QTest::qWaitForWindowExposed(scene.session.window()));
    makeLogFolder();
    scene.quillon()->startRecording(scene.window(), 0, 0);
    QVERIFY(settled(scene, Started));
    QCOMPARE(scene.custodyLines().filter(QStringLiteral("|Recording Start")), QStringList{Started});
    QCOMPARE(scene.containerCalls(), QStringList{QStringLiteral("closeVideoProgress")});

    auto *recorder = scene.quillon()->findChild<GstRecorder *>();
    QVERIFY(recorder);
    QSignalSpy failures(recorder, &GstRecorder::recordingFailed);
    QSignalSpy finishes(recorder, &GstRecorder::recordingFinished);
    // Frames reach the file a few seconds after they are taken: it grows once the recording
    // has a duration to report.
    const QString folder = scene.session.fixture().acquisitionFolder();
    const QString video = QDir(folder).filePath(QString::fromLatin1(QuillonFixture::AcquisitionId)
                                                + QStringLiteral("-Video001.mp4"));
    const qint64 header = QFileInfo(video).size();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(video).size() > header, 60000);
    recorder->pause();
    recorder->resume();
    const int duration = recorder->stopAndWait();
    QVERIFY2(duration > 0, qPrintable(QString::number(duration)));
    QCOMPARE(finishes.size(), 1);
    QCOMPARE(failures.size(), 0);
    QCOMPARE(videoFiles(folder), QStringList{QFileInfo(video).fileName()});
}

// A screen acquisition of the display's monitor: a snapshot is the screen as a real PNG,
// showing the window on it.
void TestQuillonRealRecorder::screenRecordingWithSnapshot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileSystemUtil::AppDataDir = dir.filePath(QStringLiteral("appdata"));
    makeLogFolder();
    SessionInfo session(QStringLiteral("6.4.1"), QStringLiteral("2026.12.29"));
    session.setAcquisitionId(QStringLiteral("A-20261229-200000000UTC"));
    Storage storage(&session, dir.filePath(QStringLiteral("data")), true);
    QVERIFY(QDir().mkpath(storage.AcquisitionDirecotry()));
    Configuration configuration;
    configuration.windowCaptureCommand = QStringLiteral("ffmpeg-window-capture");

    ColourWindow window(QColor(0x20, 0xC0, 0x40));
    window.setGeometry(100, 80, 300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    qputenv("NORVA_SCREEN_CAPTURE_MODE", "screen");
    qputenv("NORVA_SCREEN_CAPTURE_TARGET", QByteArray::number(ownDisplay->outputId()));
    GstRecorder recorder(&storage, &configuration, QString(), 0, 0,
                         QGuiApplication::primaryScreen(), nullptr);
    qunsetenv("NORVA_SCREEN_CAPTURE_MODE");
    qunsetenv("NORVA_SCREEN_CAPTURE_TARGET");
    QSignalSpy frames(&recorder, &GstRecorder::frameCome);
    QSignalSpy failures(&recorder, &GstRecorder::recordingFailed);
    QVERIFY(frames.wait(FirstFrameMs));

    bool answered = false;
    QString path;
    recorder.requestSnapshot([&](const QString &result) {
        answered = true;
        path = result;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
    QVERIFY(!path.isEmpty());
    const QImage snapshot(path);
    QVERIFY(QFile::remove(path));
    QCOMPARE(snapshot.size(), QSize(1024, 768));
    QCOMPARE(snapshot.pixelColor(250, 180), QColor(0x20, 0xC0, 0x40));
    QCOMPARE(snapshot.pixelColor(50, 40) == QColor(0x20, 0xC0, 0x40), false);

    QVERIFY(recorder.stopAndWait() > 0);
    QCOMPARE(failures.size(), 0);
    const QStringList videos = videoFiles(storage.AcquisitionDirecotry());
    QCOMPARE(videos.size(), 1);
    QVERIFY(QFileInfo(QDir(storage.AcquisitionDirecotry()).filePath(videos.first())).size() > 0);
}

// A recorder that cannot open the display says so once it has connected and ends: the start
// fails, once, for the recorder's reason, without the controller's start watchdog, and the
// window is told so.
void TestQuillonRealRecorder::recorderUnableToReadTheDisplay()
{
    LogCapture log;
    RecordingSession scene(webSession());
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    makeLogFolder();
    const QByteArray display = qgetenv("DISPLAY");
    // The child inherits a display that no server serves.
    qputenv("DISPLAY", ":64999");
    scene.quillon()->startRecording(scene.window(), 0, 0);
    qputenv("DISPLAY", display);
    QVERIFY(settled(scene, StartFailed));
    QCOMPARE(scene.custodyLines().filter(QStringLiteral("|Recording Start")),
             QStringList{StartFailed});
    QCOMPARE(scene.containerCalls(), QStringList{QStringLiteral("closeVideoProgressWithError")});
    QCOMPARE(log.messagesContaining(QStringLiteral("Recorder failed before first frame: Recorder "
                                                   "cannot open the X display \":64999\""))
                 .size(),
             1);
    QVERIFY(log.messagesContaining(QStringLiteral("startup timed out")).isEmpty());
}

int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, QSize(1024, 768)))
        return 1;
    ownDisplay = &server;
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);
    TestQuillonRealRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quillonrealrecorder.moc"

#include "acquisitionkinds/gstrecorder.h"

#include "inheriteddescriptorprobe.h"
#include "logcapture.h"
#include "xvfbserver.h"

#include "process/startup/configuration.h"

#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include <memory>

#include <unistd.h>

namespace {

// An upper bound for waiting on a real child process. The waits return as soon as the signal
// arrives, so the full 20 s are spent only when something fails.
constexpr int StartMs = 20000;

// The two screens of the test's offscreen desktop, side by side.
const QByteArray ScreensConfig = R"({"screens": [
    {"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080},
    {"name": "wider", "x": 1920, "y": 0, "width": 2560, "height": 1440}]})";

} // namespace

// The client against the stand-in recorder, a real child started from beside
// the test; FAKE_RECORDER_MODE picks how it behaves.
class TestGstRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void argumentsPerScreen_data();
    void argumentsPerScreen();
    void argumentsOfCaptureTargets_data();
    void argumentsOfCaptureTargets();
    void environmentWithoutSecrets();
    void recorderGetsOnlyItsStandardStreams();
    void recordingRoundTrip_data();
    void recordingRoundTrip();
    void failedSnapshots_data();
    void failedSnapshots();
    void firstFrameAndSnapshotInOneArrival();
    void secondSnapshotWhileOnePends();
    void stopBeforeHandshakeSentAfterIt();
    void durationNotAnInteger();
    void recorderIgnoringStopIsEnded_data();
    void recorderIgnoringStopIsEnded();
    void failures_data();
    void failures();
    void clicksForwarded_data();
    void clicksForwarded();
    void clicksOutsideAndAfterTheWindow();

private:
    void startRecorder(const QByteArray &mode, QScreen *screen = nullptr,
                       QWindow *window = nullptr);
    QByteArrayList clickLines() const;
    bool waitForFirstFrame();
    QJsonObject startRecord() const;
    QByteArrayList receivedLines() const;
    QString snapshot();

    // Tests that move the runtime folder set the variable back to this value, and the child's
    // environment is compared with it.
    QString m_runtimeDir;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SessionInfo> m_session;
    std::unique_ptr<Storage> m_storage;
    // Filled once in initTestCase and handed to each recorder by address, so it has to outlive
    // them all; unlike the members around it, cleanup leaves it alone.
    Configuration m_configuration;
    std::unique_ptr<GstRecorder> m_recorder;
    std::unique_ptr<QSignalSpy> m_frames;
    std::unique_ptr<QSignalSpy> m_failures;
    std::unique_ptr<QSignalSpy> m_finishes;
};

void TestGstRecorder::initTestCase()
{
    // argumentsPerScreen picks screens 0 and 1 by index, so the run ends here if the platform
    // plugin did not take the two-screen configuration that main wrote.
    QCOMPARE(QGuiApplication::screens().size(), 2);
    // Named, so that the child's copy can be checked; where it already was.
    m_runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir));
    // These two values reach the child as the second and the last argument, where
    // argumentsPerScreen looks for them.
    m_configuration.windowCaptureCommand = QStringLiteral("ffmpeg-window-capture");
    m_configuration.audioDevice = QStringLiteral("Monitor of Built-in Audio");
}

// Gives each test a folder, session and storage of its own. The storage is built on a plain
// pointer to the session, so the session has to be made first and outlive it.
void TestGstRecorder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A static setting shared by the whole process. The child's first argument is this folder with
    // "/log" added, which is why it is pointed into the test's own folder.
    FileSystemUtil::AppDataDir = m_dir->filePath(QStringLiteral("appdata"));
    m_session =
        std::make_unique<SessionInfo>(QStringLiteral("6.4.1"), QStringLiteral("2026.12.29"));
    // The id shows up again in the name of the video files:
    // "A-20261229-120000000UTC-Video%03d.mp4".
    m_session->setAcquisitionId(QStringLiteral("A-20261229-120000000UTC"));
    m_storage =
        std::make_unique<Storage>(m_session.get(), m_dir->filePath(QStringLiteral("data")), true);
    qputenv("FAKE_RECORDER_RECORD", m_dir->filePath(QStringLiteral("record.json")).toLocal8Bit());
}

// Takes the objects down in the reverse order of their making: the recorder holds plain pointers
// to the storage and the storage one to the session, so each user goes before what it uses, and
// the folder goes last. It also runs after a test that failed early, where resetting an empty
// pointer does nothing.
void TestGstRecorder::cleanup()
{
    m_frames.reset();
    m_failures.reset();
    m_finishes.reset();
    m_recorder.reset();
    m_storage.reset();
    m_session.reset();
    m_dir.reset();
}

void TestGstRecorder::startRecorder(const QByteArray &mode, QScreen *screen, QWindow *window)
{
    // Set before the client is constructed, because the child is started from the constructor and
    // picks its behaviour from this variable.
    qputenv("FAKE_RECORDER_MODE", mode);
    // In a test that starts twice, the new client is built before the assignment destroys the old
    // one, so the earlier recording is ended with stopAndWait first.
    m_recorder = std::make_unique<GstRecorder>(m_storage.get(), &m_configuration,
                                               QStringLiteral("4242"), 0, 0, screen, window);
    // The spies can be attached only once the object exists; the tests count on the signals coming
    // later, from the event loop.
    m_frames = std::make_unique<QSignalSpy>(m_recorder.get(), &GstRecorder::frameCome);
    m_failures = std::make_unique<QSignalSpy>(m_recorder.get(), &GstRecorder::recordingFailed);
    m_finishes = std::make_unique<QSignalSpy>(m_recorder.get(), &GstRecorder::recordingFinished);
}

bool TestGstRecorder::waitForFirstFrame()
{
    // The count is looked at first because QSignalSpy::wait waits for a further signal: with the
    // frame already counted it would sit out the whole time-out and return false.
    return m_frames->size() > 0 || m_frames->wait(StartMs);
}

// What the child noted about its own start. A missing or unreadable file gives an empty object, so
// a comparison in the test fails on an empty value.
QJsonObject TestGstRecorder::startRecord() const
{
    QFile file(m_dir->filePath(QStringLiteral("record.json")));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The messages the child received, in order of arrival. A file ending in a newline splits into one
// empty piece too many ("a\nb\n" gives "a", "b" and ""), so empty pieces are dropped and size()
// counts messages.
QByteArrayList TestGstRecorder::receivedLines() const
{
    QFile file(m_dir->filePath(QStringLiteral("record.json.lines")));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayList();
    QByteArrayList lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Leaves out the stop and exit messages that end each recording, so that the click tests can count
// clicks alone.
QByteArrayList TestGstRecorder::clickLines() const
{
    QByteArrayList clicks = receivedLines();
    clicks.erase(std::remove_if(clicks.begin(), clicks.end(),
                                [](const QByteArray &line) { return !line.startsWith("click|"); }),
                 clicks.end());
    return clicks;
}

// The path the client hands on; waits for the answer however it comes.
QString TestGstRecorder::snapshot()
{
    bool answered = false;
    QString path;
    m_recorder->requestSnapshot([&](const QString &result) {
        answered = true;
        path = result;
    });
    // The macro leaves its function with a bare return when the time is up, which a function
    // returning QString does not allow; inside the lambda it leaves just the lambda. The 30 s have
    // to exceed the client's own time-out, on which the fourth-field row of failedSnapshots
    // depends.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(answered, 30000); }();
    return path;
}

void TestGstRecorder::argumentsPerScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("scale");
    // The canvas is 1980 wide on both screens: 1980 / 1920 = 1.03125, and 1080 * 1.03125 =
    // 1113.75, cut to 1113.
    QTest::newRow("1920 x 1080") << 0 << "1113"
                                 << "1.03125";
    // 1980 / 2560 = 0.7734375, written with six significant digits as 0.773438, while the height
    // is taken from the unrounded factor: 1440 * 0.7734375 = 1113.75, again 1113.
    QTest::newRow("2560 x 1440") << 1 << "1113"
                                 << "0.773438";
}

void TestGstRecorder::argumentsPerScreen()
{
    QFETCH(int, screen);
    QFETCH(QString, height);
    QFETCH(QString, scale);
    startRecorder("", QGuiApplication::screens().at(screen));
    QVERIFY(waitForFirstFrame());
    // The child reads its arguments by position, so the whole list is compared. Counted from 0,
    // the target is at 3 and the canvas width, height and scale are at 6 to 8, the places
    // argumentsOfCaptureTargets looks at.
    const QStringList expected{m_dir->filePath(QStringLiteral("appdata")) + QStringLiteral("/log"),
                               QStringLiteral("ffmpeg-window-capture"),
                               m_storage->MultiVideoPath(),
                               QStringLiteral("4242"),
                               QStringLiteral("0"),
                               QStringLiteral("0"),
                               QStringLiteral("1980"),
                               height,
                               scale,
                               QStringLiteral("Monitor of Built-in Audio")};
    QCOMPARE(startRecord().value(QLatin1String("arguments")).toVariant().toStringList(), expected);
    // The number pattern has to reach the child unexpanded.
    QVERIFY(m_storage->MultiVideoPath().endsWith(
        QStringLiteral("/A-20261229-120000000UTC-Video%03d.mp4")));
}

void TestGstRecorder::argumentsOfCaptureTargets_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("goneWindow");
    QTest::addColumn<QStringList>("canvas");
    // Odd sizes go up to the next even number, 1001 x 601 to 1002 x 602, and the picture is not
    // scaled.
    QTest::newRow("odd region") << "region"
                                << "10,20,1001,601" << false << QStringList{"1002", "602", "1"};
    // The region would reach to x 2000 and y 1100 on a display of 1920 x 1080. The result is the
    // smallest canvas, 2 x 2, and not the 20 x 80 that lie inside.
    QTest::newRow("region off the monitor")
        << "region"
        << "1900,1000,100,100" << false << QStringList{"2", "2", "1"};
    // A window that no longer exists cannot be measured; the start still goes ahead, with the same
    // smallest canvas.
    QTest::newRow("window gone") << "window"
                                 << "" << true << QStringList{"2", "2", "1"};
}

// The capture target is measured on a display of the test's own, while the
// test's windows stay offscreen.
void TestGstRecorder::argumentsOfCaptureTargets()
{
    QFETCH(QString, mode);
    QFETCH(QString, region);
    QFETCH(bool, goneWindow);
    QFETCH(QStringList, canvas);
    XvfbServer display;
    QString error;
    QVERIFY2(display.start(QSize(1920, 1080), &error), qPrintable(error));
    // One row names a window that has already been destroyed, the others the display's output.
    const quint32 target = goneWindow ? display.destroyedWindowId() : display.outputId();
    const QByteArray previousDisplay = qgetenv("DISPLAY");
    // Set before the start, since the client measures the target on the display named here while
    // it puts the arguments together.
    qputenv("DISPLAY", display.displayName());
    qputenv("NORVA_SCREEN_CAPTURE_MODE", mode.toLatin1());
    qputenv("NORVA_SCREEN_CAPTURE_TARGET", QByteArray::number(target));
    qputenv("NORVA_SCREEN_CAPTURE_REGION", region.toLatin1());
    startRecorder("");
    // The result is kept and checked further down: a QVERIFY that fails here would return at once
    // and leave the capture variables and DISPLAY set for the tests that follow.
    const bool started = waitForFirstFrame();
    for (const char *name : {"NORVA_SCREEN_CAPTURE_MODE", "NORVA_SCREEN_CAPTURE_TARGET",
                             "NORVA_SCREEN_CAPTURE_REGION"})
        qunsetenv(name);
    qputenv("DISPLAY", previousDisplay);
    QVERIFY(started);
    const QStringList arguments =
        startRecord().value(QLatin1String("arguments")).toVariant().toStringList();
    // The target from the environment has taken the place of the "4242" that startRecorder passes.
    QCOMPARE(arguments.value(3), QString::number(target));
    QCOMPARE(arguments.mid(6, 3), canvas);
    QCOMPARE(m_recorder->stopAndWait(), 4321);
}

void TestGstRecorder::environmentWithoutSecrets()
{
    const QByteArrayList secrets{"NORVA_TOKEN", "NORVA_MAIL_PASSWORD", "SSLKEYLOGFILE"};
    for (const QByteArray &secret : secrets)
        qputenv(secret, "not for the recorder");
    // These three, unlike the names above, have to reach the child unchanged: it needs the display
    // and the right to open it.
    qputenv("DISPLAY", ":77");
    qputenv("XAUTHORITY", "/tmp/xauthority");
    qputenv("NORVA_SCREEN_CAPTURE_PROCESS", "4711");
    QByteArrayList digests;
    // Started twice so that the digests of the two channel secrets can be compared: each start has
    // to come with a new secret.
    for (int start = 0; start < 2; ++start) {
        startRecorder("");
        QVERIFY(waitForFirstFrame());
        const QJsonObject record = startRecord();
        const QStringList environment =
            record.value(QLatin1String("environment")).toVariant().toStringList();
        for (const char *kept :
             {"DISPLAY=:77", "XAUTHORITY=/tmp/xauthority", "NORVA_SCREEN_CAPTURE_PROCESS=4711"})
            QVERIFY2(environment.contains(QLatin1String(kept)), kept);
        QVERIFY(environment.contains(QStringLiteral("XDG_RUNTIME_DIR=") + m_runtimeDir));
        // The name in front of the first "=" is compared, so "NORVA_TOKEN=..." is found whatever
        // its value. The channel's own variables are looked for by their prefix, as the child must
        // not have them in its recorded environment either.
        for (const QString &entry : environment)
            QVERIFY2(!secrets.contains(entry.section(QLatin1Char('='), 0, 0).toLatin1())
                         && !entry.startsWith(QLatin1String("SABLONET_RECORDER_IPC")),
                     qPrintable(entry));
        digests.append(record.value(QLatin1String("secretDigest")).toString().toLatin1());
        // Ends the first recording before the next start replaces the client and the child's
        // record.
        QCOMPARE(m_recorder->stopAndWait(), 4321);
    }
    QVERIFY(digests.first() != digests.last());
    for (const QByteArray &secret : secrets)
        qunsetenv(secret);
    qunsetenv("NORVA_SCREEN_CAPTURE_PROCESS");
}

// The browser holds sockets and database files that libraries open without
// close-on-exec; the recorder is handed none of them.
void TestGstRecorder::recorderGetsOnlyItsStandardStreams()
{
    const InheritedDescriptorProbe probe(m_dir->path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    startRecorder("");
    QVERIFY(waitForFirstFrame());
    const QJsonValue inherited = startRecord().value(QLatin1String("inheritedDescriptors"));
    // Checked first because a missing value also turns into an empty list, and the comparison
    // below would then pass with nothing recorded.
    QVERIFY(inherited.isArray());
    QCOMPARE(inherited.toVariant().toStringList(), QStringList());
    QCOMPARE(m_recorder->stopAndWait(), 4321);
}

void TestGstRecorder::recordingRoundTrip_data()
{
    // A runtime folder too long for the channel's socket address puts the
    // channel into the short folder, where the recorder finds it too.
    QTest::addColumn<bool>("longRuntime");
    QTest::newRow("runtime folder") << false;
    QTest::newRow("long runtime folder") << true;
}

void TestGstRecorder::recordingRoundTrip()
{
    QFETCH(bool, longRuntime);
    // Given as a path directly under /tmp so that names built on it stay short whatever TMPDIR
    // says; the fallback folder has to fit a socket address.
    QTemporaryDir temp(QStringLiteral("/tmp/rec-XXXXXX"));
    QVERIFY(temp.isValid());
    const QByteArray systemTemp = qgetenv("TMPDIR");
    // Runs on an early return from a failed check too, and before temp is removed, so no later
    // test is left with variables that name a deleted folder.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir));
        qputenv("TMPDIR", systemTemp);
    });
    const QString shortFolder =
        temp.filePath(QStringLiteral("sablonet-channels-%1").arg(::geteuid()));
    if (longRuntime) {
        // "/tmp/rec-XXXXXX" has 15 characters; with a slash and 100 more the folder alone takes
        // 116, above the 108 bytes that a Linux socket address holds.
        const QString runtime = temp.filePath(QString(100, QLatin1Char('r')));
        QVERIFY(QDir().mkdir(runtime));
        // A runtime folder has to belong to its user alone, so the rights are set to the owner's.
        QVERIFY(QFile::setPermissions(runtime,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // Moves the short folder into the test's own one, where it can be looked for and is
        // removed afterwards.
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
    }
    startRecorder("");
    QVERIFY(waitForFirstFrame());
    // The server, which closes once the recorder is in, listened there.
    QCOMPARE(QFileInfo(shortFolder).isDir(), longRuntime);
    const QString path = snapshot();
    QVERIFY(!path.isEmpty());
    QCOMPARE(QImage(path).size(), QSize(8, 6));
    // A picture handed over belongs to the caller, who deletes it.
    QVERIFY(QFile::remove(path));
    m_recorder->pause();
    m_recorder->resume();
    QCOMPARE(m_recorder->stopAndWait(), 4321);
    QCOMPARE(m_finishes->size(), 1);
    QCOMPARE(m_failures->size(), 0);
    const QByteArrayList lines = receivedLines();
    // One line for each request and the exit the client adds after the stop; resume() goes out as
    // "unpause".
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(0).startsWith("snapshot|"));
    QCOMPARE(lines.mid(1), (QByteArrayList{R"({"action":"pause"})", R"({"action":"unpause"})",
                                           R"({"action":"stop"})", R"({"action":"exit"})"}));
    // Nothing goes out once the recording has ended.
    m_recorder->pause();
    // Answered with an empty path by the client itself, as the child has gone.
    QCOMPARE(snapshot(), QString());
}

void TestGstRecorder::failedSnapshots_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("failed") << QByteArray("snapshotfailed");
    // The word in the reply is compared with its case, so "OK" does not count as success.
    QTest::newRow("OK in capitals") << QByteArray("snapshotcapitals");
    QTest::newRow("fourth field ignored until the time-out") << QByteArray("snapshotfourfields");
    // Modes can be combined, separated by a space; here the line also ends in CR-LF.
    QTest::newRow("CR-LF failed") << QByteArray("crlf snapshotfailed");
}

void TestGstRecorder::failedSnapshots()
{
    QFETCH(QByteArray, mode);
    startRecorder(mode);
    QVERIFY(waitForFirstFrame());
    QCOMPARE(snapshot(), QString());
    // "snapshot|" is nine characters long, and what follows is the id that also names the picture
    // file. If nothing was received the id is empty and the size check below fails.
    const QByteArray id = receivedLines().value(0).mid(9);
    QCOMPARE(id.size(), 32);
    // The picture the recorder wrote belongs to nobody: it is gone.
    const QString picture = QDir::temp().filePath(
        QStringLiteral("sablonet-screen-snapshot-%1.png").arg(QString::fromLatin1(id)));
    QTRY_VERIFY(!QFile::exists(picture));
    // A failed snapshot does not end the recording: it still stops with its full duration.
    QCOMPARE(m_recorder->stopAndWait(), 4321);
}

void TestGstRecorder::firstFrameAndSnapshotInOneArrival()
{
    // Eight times "fa4e" makes 32 characters, the length of a real snapshot id.
    const QString late = QDir::temp().filePath(
        QStringLiteral("sablonet-screen-snapshot-%1.png").arg(QStringLiteral("fa4e").repeated(8)));
    startRecorder("framewithlatereply split");
    QVERIFY(waitForFirstFrame());
    // The reply behind the notice was handled too: its picture is deleted.
    QTRY_VERIFY(!QFile::exists(late));
    QCOMPARE(m_frames->size(), 1);
    QCOMPARE(m_recorder->stopAndWait(), 4321);
}

void TestGstRecorder::secondSnapshotWhileOnePends()
{
    startRecorder("");
    QVERIFY(waitForFirstFrame());
    // A marker that is neither a path nor empty, so that "not answered yet" can be told from a
    // failed snapshot.
    QString first = QStringLiteral("unanswered");
    m_recorder->requestSnapshot([&](const QString &path) { first = path; });
    bool refused = false;
    // The second request is refused from inside the call, before any event is handled, and leaves
    // the first one pending.
    m_recorder->requestSnapshot([&](const QString &path) { refused = path.isEmpty(); });
    QVERIFY(refused);
    QTRY_VERIFY_WITH_TIMEOUT(first != QLatin1String("unanswered"), StartMs);
    QVERIFY(QFile::exists(first));
    QVERIFY(QFile::remove(first));
    QCOMPARE(m_recorder->stopAndWait(), 4321);
    // One snapshot, the stop and the exit: the refused request was not sent.
    QCOMPARE(receivedLines().size(), 3);
}

void TestGstRecorder::stopBeforeHandshakeSentAfterIt()
{
    startRecorder("");
    // No event has been handled since the start, so the child cannot have joined the channel yet.
    // The request has to be kept until it has, and two requests must go out as one.
    m_recorder->stop();
    m_recorder->stop();
    QVERIFY(m_finishes->wait(StartMs));
    // The recording has already ended; asking again gives the stored duration at once.
    QCOMPARE(m_recorder->stopAndWait(), 4321);
    QCOMPARE(receivedLines(), (QByteArrayList{R"({"action":"stop"})", R"({"action":"exit"})"}));
    QCOMPARE(m_failures->size(), 0);
}

void TestGstRecorder::durationNotAnInteger()
{
    startRecorder("fractionalduration");
    QVERIFY(waitForFirstFrame());
    // A duration that is not a whole number counts as 0, yet the recording ends as usual, with one
    // finish and the exit message.
    QCOMPARE(m_recorder->stopAndWait(), 0);
    QCOMPARE(m_finishes->size(), 1);
    QCOMPARE(receivedLines().last(), QByteArray(R"({"action":"exit"})"));
}

void TestGstRecorder::recorderIgnoringStopIsEnded_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("duration");
    QTest::addColumn<QString>("warning");
    // No duration arrives before the time limit, so the result is 0 and the child is ended.
    QTest::newRow("ignores stop") << QByteArray("ignorestop") << 0
                                  << "Recorder did not stop within 12000 ms; terminating so the "
                                     "session can close.";
    // The duration had already come, so it is kept although the process has to be ended.
    QTest::newRow("no exit after the duration")
        << QByteArray("noexit") << 4321
        << "Recorder finalized but did not exit promptly; terminating child process.";
}

void TestGstRecorder::recorderIgnoringStopIsEnded()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, duration);
    QFETCH(QString, warning);
    // Made before the start so that it hears every message of this recording.
    LogCapture log;
    startRecorder(mode);
    QVERIFY(waitForFirstFrame());
    QCOMPARE(m_recorder->stopAndWait(), duration);
    // Compared as a list, which demands one message and no text beyond the expected one.
    QCOMPARE(log.messagesContaining(warning), QStringList{warning});
    // Ended after the stop: no failure to report.
    QCoreApplication::processEvents();
    QCOMPARE(m_failures->size(), 0);
}

void TestGstRecorder::failures_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("reason");
    // QProcess counts a crash as error 1. The system's own wording follows the colon, so the test
    // compares just the beginning.
    QTest::newRow("crash") << QByteArray("crash") << "process error 1: ";
    QTest::newRow("wrong secret") << QByteArray("wrongsecret")
                                  << "process exited with code 2 status 0";
    QTest::newRow("dropped connection")
        << QByteArray("drop") << "authenticated control channel disconnected";
    // The recorder's own reason, not its exit code after it.
    QTest::newRow("no display") << QByteArray("nodisplay")
                                << "Recorder cannot open the X display \":404\"";
}

void TestGstRecorder::failures()
{
    QFETCH(QByteArray, mode);
    QFETCH(QString, reason);
    LogCapture log;
    startRecorder(mode);
    QVERIFY(m_failures->wait(StartMs));
    const QStringList warnings =
        log.messagesContaining(QStringLiteral("Recorder failed before first frame:"));
    // One warning, although a dying child can show itself twice, by the lost channel and by its
    // exit.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("Recorder failed before first frame: ")
                                         + reason),
             qPrintable(warnings.first()));
    QCOMPARE(snapshot(), QString());
    m_recorder->pause();
    // Gives a second report of the same failure the chance to arrive before the signals are
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(m_failures->size(), 1);
}

// A second press counts as a repeat when it is close in both time and place. With 1 px it is
// dropped at once but kept after 60 ms, and 3 px away it is kept even at once.
void TestGstRecorder::clicksForwarded_data()
{
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("lines");
    QTest::newRow("again at once, 1 px away") << 0 << 1 << 1;
    QTest::newRow("60 ms later, 1 px away") << 60 << 1 << 2;
    QTest::newRow("again at once, 3 px away") << 0 << 3 << 2;
}

void TestGstRecorder::clicksForwarded()
{
    QFETCH(int, gapMs);
    QFETCH(int, offset);
    QFETCH(int, lines);
    QWindow window;
    window.setGeometry(100, 200, 400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    startRecorder("", nullptr, &window);
    QVERIFY(waitForFirstFrame());
    // The window starts at (100, 200) and measures 400 x 300, so this point is (200, 275) on the
    // screen and a quarter of the way across and down: 100 / 400 and 75 / 300 are both 0.25.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 75));
    if (gapMs > 0)
        QTest::qWait(gapMs);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100 + offset, 75));
    QCOMPARE(m_recorder->stopAndWait(), 4321);
    const QByteArrayList clicks = clickLines();
    QCOMPARE(clicks.size(), lines);
    const QByteArrayList fields = clicks.first().split('|');
    QCOMPARE(fields.mid(0, 5),
             (QByteArrayList{"click", "200.000", "275.000", "0.250000", "0.250000"}));
    // The last field differs from run to run, so it is checked just for being a positive whole
    // number.
    QVERIFY(fields.at(5).toLongLong() > 0);
}

void TestGstRecorder::clicksOutsideAndAfterTheWindow()
{
    // On the heap so that it can be destroyed in the middle of the recording.
    auto recorded = std::make_unique<QWindow>();
    recorded->setGeometry(100, 200, 400, 300);
    recorded->show();
    QWindow other;
    other.setGeometry(700, 200, 200, 200);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    startRecorder("", nullptr, recorded.get());
    QVERIFY(waitForFirstFrame());
    // Outside the recorded window while that still exists: nothing is sent. It would have shown up
    // as (750, 250).
    QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(50, 50));
    recorded.reset();
    // With the recorded window gone the press is sent. The screen position is (700 + 12, 200 +
    // 60), and -1 stands where there is no window to measure a fraction of.
    QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(12, 60));
    QCOMPARE(m_recorder->stopAndWait(), 4321);
    const QByteArrayList clicks = clickLines();
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks.first().split('|').mid(0, 5),
             (QByteArrayList{"click", "712.000", "260.000", "-1.000000", "-1.000000"}));
}

int main(int argc, char *argv[])
{
    QTemporaryDir configDir;
    const QString config = configDir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(ScreensConfig) != ScreensConfig.size())
        return 1;
    // The file must be on disk before the application object reads it.
    file.close();
    // The platform plugin is chosen while the application object is constructed, so this comes
    // before it; that is also why the ready-made test main is not used.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    // A widgets application: QTest's pointer functions take the application for one when
    // widgets are linked.
    QApplication application(argc, argv);
    TestGstRecorder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gstrecorder.moc"

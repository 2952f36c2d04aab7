#include "audiotone.h"
#include "pulseaudioserver.h"
#include "recorderbrowserend.h"
#include "videoprobe.h"
#include "x11patternwindow.h"
#include "xvfbtestmain.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>
#include <csignal>
#include <functional>
#include <iterator>

namespace {

const QSize screenSize(640, 360);
const QRect windowRect(100, 60, 240, 160);
constexpr int generousMs = 60000;
const QByteArray snapshotId = QByteArrayLiteral("00112233445566778899aabbccddeeff");
// Tones: the recorded process's, its child's, and another process's.
constexpr double ownTone = 440;
constexpr double childTone = 660;
constexpr double foreignTone = 1000;
// The recording's sound is read back in mono at this rate, in windows of 100 ms.
constexpr int probeRate = 8000;
constexpr int windowSamples = probeRate / 10;
// The window's colours during the screen recording, in order.
const QColor steps[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// The step whose colour is nearest: the video's colours are close, not exact.
int nearestStep(const QColor &colour)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < int(std::size(steps)); ++i) {
        const int distance = qAbs(colour.red() - steps[i].red())
                             + qAbs(colour.green() - steps[i].green())
                             + qAbs(colour.blue() - steps[i].blue());
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// What the browser does with the duration answer: the first JSON line holding it.
qint64 durationIn(const QByteArray &received)
{
    for (const QByteArray &line : received.split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.contains(QLatin1String("duration")))
            return object.value(QLatin1String("duration")).toInteger(-1);
    }
    return -1;
}

// Per 100 ms of the recording: the index in `tones` of the one heard, -1 for
// silence, -2 for several at once, -3 for a part of one.
QList<int> tonesHeard(const QList<qint16> &mono, const QList<double> &tones)
{
    QList<int> heard;
    for (qsizetype from = 0; from + windowSamples <= mono.size(); from += windowSamples) {
        int loud = -1;
        int count = 0;
        for (int i = 0; i < tones.size(); ++i) {
            if (AudioTone::level(mono, probeRate, from, windowSamples, tones.at(i)) > 0.1) {
                loud = i;
                ++count;
            }
        }
        const auto peak = std::max_element(mono.cbegin() + from, mono.cbegin() + from + windowSamples,
                                           [](qint16 a, qint16 b) { return qAbs(a) < qAbs(b); });
        // A window where a tone begins or ends is neither silent nor one tone.
        heard.append(count > 1 ? -2 : count == 0 && qAbs(*peak) > 300 ? -3 : loud);
    }
    return heard;
}

QString heardText(const QList<int> &heard)
{
    QStringList parts;
    for (int tone : heard)
        parts << QString::number(tone);
    return parts.join(' ');
}

QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// The recorder as the browser starts it from build/bin: ten arguments, the two
// channel variables and the capture variables, output discarded; the browser's
// side played by a local server of the test's own.
class TestRecorderProgram : public QObject
{
    Q_OBJECT

public:
    explicit TestRecorderProgram(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void init();
    void tooFewArgumentsEndAtOnce();
    void refusedHandshakeExitsTwo_data();
    void refusedHandshakeExitsTwo();
    void screenRecordingEndsAtTheStop();
    void stopBeforeTheFirstFrameAnswersZero();
    void stopAtTheNoticeAnswersTheVideosLength();
    void missingDisplayEndsAtOnce_data();
    void missingDisplayEndsAtOnce();
    void minimisedWindowAnswersSnapshotFailed();
    void everyEndLeavesAWholeFile_data();
    void everyEndLeavesAWholeFile();
    void screenRecordingCarriesTheSinksSound();
    void windowRecordingCarriesOnlyItsProcessTree();

private:
    struct Run
    {
        std::unique_ptr<RecorderBrowserEnd> browser;
        std::unique_ptr<QProcess> process;
    };

    QStringList arguments(const QString &window) const;
    QProcessEnvironment environment(const RecorderBrowserEnd &browser, const QString &mode) const;
    bool start(Run &run, const QString &window, const QString &mode, const QByteArray &answer);
    static bool finished(Run &run);
    static void checkFramesShowTheSteps(const QList<QImage> &frames, qsizetype count);
    QString logText() const;
    QString videoPath(int number) const;
    bool play(double frequency, double seconds, const QStringList &wrapper,
              const QStringList &options);
    qint64 recordWhilePlaying(const QString &window, const QString &mode,
                              const std::function<bool()> &playing);
    QList<int> recordedTones(qint64 duration, const QList<double> &tones) const;

    XvfbServer *m_server;
    PulseAudioServer m_pulse;
    // The PulseAudio server the recorder is given: none but in the sound's cases.
    QString m_pulseAddress;
    // The display the recorder is given: the test's own unless set.
    QString m_display;
    X11PatternWindow m_window;
    QTemporaryDir m_folder;
    QString m_logs;
    QString m_temp;
    QString m_videos;
};

void TestRecorderProgram::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(m_window.show(windowRect, Qt::red));
    QString error;
    QVERIFY2(m_pulse.start("recorder-test", &error), qPrintable(error));
}

void TestRecorderProgram::init()
{
    // Each case has folders of its own: logs, the temporary folder, the videos.
    const QString tag = QString::fromLatin1(QTest::currentTestFunction())
                        + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    m_logs = m_folder.filePath(tag + "/logs");
    m_temp = m_folder.filePath(tag + "/tmp");
    m_videos = m_folder.filePath(tag + "/acquisition/videos");
    QVERIFY(QDir().mkpath(m_logs));
    QVERIFY(QDir().mkpath(m_temp));
    m_pulseAddress = m_pulse.missingAddress();
    m_display.clear();
}

QString TestRecorderProgram::videoPath(int number) const
{
    return QStringLiteral("%1/case-Video%2.mp4").arg(m_videos).arg(number, 3, 10, QLatin1Char('0'));
}

QStringList TestRecorderProgram::arguments(const QString &window) const
{
    return {m_logs, QStringLiteral("ffmpeg-window-capture"),
            m_videos + QStringLiteral("/case-Video%03d.mp4"), window, QStringLiteral("0"),
            QStringLiteral("0"), QString::number(screenSize.width()),
            QString::number(screenSize.height()), QStringLiteral("1"), QString()};
}

QProcessEnvironment TestRecorderProgram::environment(const RecorderBrowserEnd &browser,
                                                     const QString &mode) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SABLONET_RECORDER_IPC_SERVER"), browser.path());
    environment.insert(QStringLiteral("SABLONET_RECORDER_IPC_SECRET"),
                       QString::fromLatin1(browser.secret()));
    environment.insert(QStringLiteral("TMPDIR"), m_temp);
    environment.insert(QStringLiteral("PULSE_SERVER"), m_pulseAddress);
    if (!m_display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), m_display);
    if (mode == QLatin1String("screen")) {
        environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_MODE"), mode);
        environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"),
                           QString::number(m_server->outputId()));
    } else if (mode == QLatin1String("window")) {
        environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_MODE"), mode);
        environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_TARGET"),
                           QString::number(m_window.id()));
        environment.insert(QStringLiteral("NORVA_SCREEN_CAPTURE_PROCESS"),
                           QString::number(QCoreApplication::applicationPid()));
    }
    return environment;
}

bool TestRecorderProgram::start(Run &run, const QString &window, const QString &mode,
                                const QByteArray &answer)
{
    run.browser = std::make_unique<RecorderBrowserEnd>(m_temp + "/channel");
    run.browser->setAnswer(answer);
    if (!run.browser->listen())
        return false;
    run.process = std::make_unique<QProcess>();
    run.process->setProcessEnvironment(environment(*run.browser, mode));
    run.process->setStandardOutputFile(QProcess::nullDevice());
    run.process->setStandardErrorFile(QProcess::nullDevice());
    run.process->start(QStringLiteral(SABLONET_RECORDER_PATH), arguments(window));
    return run.process->waitForStarted(generousMs);
}

// The browser's end answers on this event loop, which must go on meanwhile.
bool TestRecorderProgram::finished(Run &run)
{
    return QTest::qWaitFor([&] { return run.process->state() == QProcess::NotRunning; },
                           generousMs);
}

QString TestRecorderProgram::logText() const
{
    const QStringList logs = QDir(m_logs).entryList({"*-sablonet-recorder-log.txt"}, QDir::Files);
    if (logs.size() != 1)
        return {};
    QFile file(QDir(m_logs).filePath(logs.first()));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

void TestRecorderProgram::tooFewArgumentsEndAtOnce()
{
    QProcess process;
    process.start(QStringLiteral(SABLONET_RECORDER_PATH), arguments("0").mid(0, 9));
    QVERIFY(process.waitForFinished(generousMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardError().contains("invalid param count"));
    QVERIFY(QDir(m_logs).isEmpty());
}

void TestRecorderProgram::refusedHandshakeExitsTwo_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("extra blank") << QByteArray("ZKQRECORDER/1  OK\n");
    QTest::newRow("other case") << QByteArray("zkqrecorder/1 ok\n");
    QTest::newRow("dropped unanswered") << QByteArray();
}

void TestRecorderProgram::refusedHandshakeExitsTwo()
{
    QFETCH(QByteArray, answer);
    Run run;
    QVERIFY(start(run, "0", "screen", answer));
    QVERIFY(finished(run));
    QCOMPARE(run.process->exitCode(), 2);
    QCOMPARE(run.browser->handshake(), "ZKQRECORDER/1 " + run.browser->secret() + "\n");
    QCOMPARE(run.browser->handshake().size(), 79);
    QVERIFY(logText().contains("Recorder control channel authentication failed"));
    QVERIFY(!QDir(m_videos).exists());
}

void TestRecorderProgram::screenRecordingEndsAtTheStop()
{
    QVERIFY(m_window.fill(Qt::red));
    Run run;
    QVERIFY(start(run, "0", "screen", RecorderBrowserEnd::acceptedAnswer));
    QVERIFY(run.browser->waitForReceived("1", generousMs));
    QCOMPARE(run.browser->received(), "1");

    // Answered by the first frame on the timeline: from then on it records.
    QVERIFY(run.browser->send("snapshot|" + snapshotId + "\n"));
    QVERIFY(run.browser->waitForReceived("snapshot|" + snapshotId + "|ok\n", generousMs));
    const QString snapshot = m_temp + "/sablonet-screen-snapshot-" + snapshotId + ".png";
    const QImage picture(snapshot);
    QCOMPARE(picture.size(), screenSize);
    QCOMPARE(picture.pixelColor(windowRect.center()), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(windowRect.topLeft()), QColor(Qt::red));
    QCOMPARE(QFile::permissions(snapshot) & ~(QFile::ReadOwner | QFile::WriteOwner
                                              | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    // Each colour is on the screen once a snapshot shows it; a click forwarded
    // without a time stamp lands at the timeline's present.
    for (int step = 1; step < int(std::size(steps)); ++step) {
        QVERIFY(m_window.fill(steps[step]));
        if (steps[step] == QColor(Qt::blue))
            QVERIFY(run.browser->send("click|576.000|324.000|0.900000|0.900000\n"));
        const QByteArray id = QByteArray(32, char('0' + step));
        QVERIFY(run.browser->send("snapshot|" + id + "\n"));
        QVERIFY(run.browser->waitForReceived("snapshot|" + id + "|ok\n", generousMs));
        const QImage shown(m_temp + "/sablonet-screen-snapshot-" + id + ".png");
        QCOMPARE(shown.pixelColor(windowRect.center()), steps[step]);
    }

    // Two stops, split over reads and merged with another command.
    QVERIFY(run.browser->send("{\"action\":\"st"));
    QVERIFY(run.browser->send("op\"}\n{\"action\":\"stop\"}\n"));
    QVERIFY(QTest::qWaitFor([&] { return durationIn(run.browser->received()) >= 0; },
                            generousMs));
    QVERIFY(run.browser->send("{\"action\":\"exit\"}\n"));
    QVERIFY(finished(run));
    QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process->exitCode(), 0);

    const qint64 duration = durationIn(run.browser->received());
    QVERIFY(duration > 0);
    QCOMPARE(run.browser->received().count("duration"), 1);
    const QString log = logText();
    QCOMPARE(log.count("Recorder Stop received at UTC"), 1);
    QVERIFY(log.contains("FFmpeg recorder finalized output"));
    // Without a sound server the video alone, and the log says so.
    QVERIFY(log.contains("PulseAudio loopback audio server is unavailable"));
    QVERIFY(log.contains("Continuing video recording without audio."));

    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(videoPath(1), &error), qPrintable(error));
    QCOMPARE(probe.streams.size(), 1);
    QCOMPARE(probe.streams.at(0).codec, QStringLiteral("mpeg4"));
    QCOMPARE(QSize(probe.streams.at(0).width, probe.streams.at(0).height), screenSize);
    QCOMPARE(probe.durationMs, duration);
    QVERIFY(!probe.framePtsMs.isEmpty());
    QCOMPARE(probe.streams.at(0).decodedFrames, probe.framePtsMs.size());
    QCOMPARE(probe.framePtsMs.first(), 0);
    QVERIFY(probe.framePtsMs.last() < duration);
    QVERIFY(std::is_sorted(probe.framePtsMs.cbegin(), probe.framePtsMs.cend()));
    checkFramesShowTheSteps(VideoProbe::decodeFrames(videoPath(1)), probe.framePtsMs.size());
}

// The decoded frames show the colours in the order they were painted, from the
// first to the last, and the forwarded click as a red disc on the black desktop.
void TestRecorderProgram::checkFramesShowTheSteps(const QList<QImage> &frames, qsizetype count)
{
    QCOMPARE(frames.size(), count);
    QList<int> shown;
    int clickFrame = -1;
    for (int i = 0; i < frames.size(); ++i) {
        shown << nearestStep(frames.at(i).pixelColor(windowRect.center()));
        if (clickFrame < 0 && frames.at(i).pixelColor(576, 324).red() > 100)
            clickFrame = i;
    }
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(frames.first().save(QStringLiteral(TEST_ARTIFACTS "/screen-first-frame.png")));
    QVERIFY(clickFrame >= 0);
    QVERIFY(frames.at(clickFrame).save(QStringLiteral(TEST_ARTIFACTS "/screen-click-frame.png")));
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    QCOMPARE(shown.first(), 0);
    QCOMPARE(shown.last(), int(std::size(steps)) - 1);
    for (int step = 0; step < int(std::size(steps)); ++step)
        QVERIFY2(shown.contains(step), qPrintable(QString::number(step)));
}

void TestRecorderProgram::stopBeforeTheFirstFrameAnswersZero()
{
    // A video recording of a window that does not exist: no frame ever comes.
    const quint32 destroyed = m_server->destroyedWindowId();
    Run run;
    QVERIFY(start(run, QString::number(destroyed), QString(),
                  RecorderBrowserEnd::acceptedAnswer));
    QVERIFY(QTest::qWaitFor([&] { return run.browser->isAuthenticated(); }, generousMs));
    // The log shows the capture's first try.
    const QString unavailable = "Capture window unavailable \"window destroyed or minimized\"";
    QVERIFY(QTest::qWaitFor([&] { return logText().contains(unavailable); }, generousMs));
    // Without a capture mode a snapshot gets no answer at all.
    QVERIFY(run.browser->send("snapshot|" + snapshotId + "\n{\"action\":\"stop\"}\n"));
    QVERIFY(run.browser->waitForReceived("{\"duration\":0}\n", generousMs));
    QVERIFY(run.browser->send("{\"action\":\"exit\"}\n"));
    QVERIFY(finished(run));
    QCOMPARE(run.process->exitCode(), 0);
    QCOMPARE(run.browser->received(), "{\"duration\":0}\n");
    const QString log = logText();
    QVERIFY(log.contains(
        "Recorder stopped without any valid video frames; no synthetic frame was added."));
    QCOMPARE(log.count(unavailable), 1);
    QCOMPARE(log.count(QStringLiteral("Capture window %1 valid/viewable/minimized false")
                           .arg(destroyed)),
             1);
    QVERIFY(log.contains("Capture diagnostics final"));
}

// The browser takes the notice as the start of the recording: a stop at once
// after it is answered with the length of the video the file holds.
void TestRecorderProgram::stopAtTheNoticeAnswersTheVideosLength()
{
    Run run;
    QVERIFY(start(run, "0", "screen", RecorderBrowserEnd::acceptedAnswer));
    QVERIFY(run.browser->waitForReceived("1", generousMs));
    QVERIFY(run.browser->send("{\"action\":\"stop\"}\n"));
    // The notice byte comes before the reply, without a line of its own.
    const auto reply = [&] { return durationIn(run.browser->received().mid(1)); };
    QVERIFY(QTest::qWaitFor([&] { return reply() >= 0; }, generousMs));
    QVERIFY(run.browser->send("{\"action\":\"exit\"}\n"));
    QVERIFY(finished(run));
    QCOMPARE(run.process->exitCode(), 0);

    const qint64 duration = reply();
    QVERIFY2(duration > 0, qPrintable(QString::fromLatin1(run.browser->received())));
    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(videoPath(1), &error), qPrintable(error));
    QCOMPARE(probe.durationMs, duration);
    QVERIFY(!probe.framePtsMs.isEmpty());
    QCOMPARE(probe.framePtsMs.first(), 0);
}

void TestRecorderProgram::missingDisplayEndsAtOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("screen acquisition") << "screen";
    QTest::newRow("video of a window") << "";
}

// A display nobody serves: the browser is told why at once and the recorder
// ends by itself, recording nothing.
void TestRecorderProgram::missingDisplayEndsAtOnce()
{
    QFETCH(QString, mode);
    int number = 5000;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
           || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    m_display = QStringLiteral(":%1").arg(number);
    Run run;
    QVERIFY(start(run, "0", mode, RecorderBrowserEnd::acceptedAnswer));
    QVERIFY(finished(run));
    QVERIFY(run.browser->isAuthenticated());
    QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process->exitCode(), 3);
    const QString reason =
        QStringLiteral("Recorder cannot open the X display \"%1\"").arg(m_display);
    const QJsonObject report = QJsonDocument::fromJson(run.browser->received()).object();
    QCOMPARE(report.value(QLatin1String("error")).toString(), reason);
    QVERIFY(run.browser->received().endsWith('\n'));
    QVERIFY(logText().contains(reason));
    QVERIFY(!QDir(m_videos).exists());
}

// Minimised as a window manager does it: the video goes on with the held last
// picture, and a snapshot of it is refused.
void TestRecorderProgram::minimisedWindowAnswersSnapshotFailed()
{
    QVERIFY(m_window.fill(Qt::red));
    Run run;
    QVERIFY(start(run, "0", "window", RecorderBrowserEnd::acceptedAnswer));
    QVERIFY(QTest::qWaitFor([&] { return run.browser->isAuthenticated(); }, generousMs));
    QVERIFY(run.browser->send("snapshot|" + snapshotId + "\n"));
    QVERIFY(run.browser->waitForReceived("snapshot|" + snapshotId + "|ok\n", generousMs));
    QCOMPARE(QImage(m_temp + "/sablonet-screen-snapshot-" + snapshotId + ".png").size(),
             windowRect.size());

    QVERIFY(m_window.setMapped(false));
    QVERIFY(m_server->setProperty(m_window.id(), "WM_STATE", "WM_STATE", {3, 0}));
    const auto restore = qScopeGuard([&] {
        m_server->deleteProperty(m_window.id(), "WM_STATE");
        m_window.setMapped(true);
    });
    const QByteArray second = QByteArray(32, 'b');
    QVERIFY(run.browser->send("snapshot|" + second + "\n"));
    QVERIFY(run.browser->waitForReceived("snapshot|" + second + "|failed\n", generousMs));
    QVERIFY(!QFile::exists(m_temp + "/sablonet-screen-snapshot-" + second + ".png"));
    QVERIFY(run.browser->send("{\"action\":\"stop\"}\n"));
    QVERIFY(QTest::qWaitFor([&] { return durationIn(run.browser->received()) > 0; },
                            generousMs));
    QVERIFY(run.browser->send("{\"action\":\"exit\"}\n"));
    QVERIFY(finished(run));
    QCOMPARE(run.process->exitCode(), 0);
    const QString log = logText();
    QVERIFY(log.contains("Screen recording target minimized; holding last frame"));
    // The capture's environment before its start-up, the display's monitors after it.
    const QString window = QStringLiteral("Capture window %1 valid/viewable/minimized true true "
                                          "false mapState viewable")
                               .arg(m_window.id());
    QCOMPARE(log.count(window), 1);
    QVERIFY(log.contains(QStringLiteral("pid/netWmPid %1 0").arg(QCoreApplication::applicationPid())));
    QVERIFY(log.contains("Capture monitor \"screen\" bounds QRect(0,0 640x360)"));
    QVERIFY(log.contains("Capture adapter 0 \"screen\" geometry QRect(0,0 640x360)"));
    QVERIFY(log.contains("Capture root visual"));
    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(videoPath(1), &error), qPrintable(error));
    QCOMPARE(probe.durationMs, durationIn(run.browser->received()));
}

void TestRecorderProgram::everyEndLeavesAWholeFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("exit without stop") << "exit";
    QTest::newRow("SIGTERM") << "SIGTERM";
}

// An earlier recording of the acquisition is kept: the run takes the next number.
void TestRecorderProgram::everyEndLeavesAWholeFile()
{
    QFETCH(QString, end);
    QVERIFY(QDir().mkpath(m_videos));
    QFile earlier(videoPath(1));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier recording");
    earlier.close();
    const QByteArray earlierHash = sha256Of(videoPath(1));

    Run run;
    QVERIFY(start(run, "0", "screen", RecorderBrowserEnd::acceptedAnswer));
    QVERIFY(QTest::qWaitFor([&] { return run.browser->isAuthenticated(); }, generousMs));
    QVERIFY(run.browser->send("snapshot|" + snapshotId + "\n"));
    QVERIFY(run.browser->waitForReceived("|ok\n", generousMs));
    if (end == QLatin1String("exit"))
        QVERIFY(run.browser->send("{\"action\":\"exit\"}\n"));
    else
        ::kill(pid_t(run.process->processId()), SIGTERM);
    QVERIFY(finished(run));
    QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process->exitCode(), 0);

    QCOMPARE(sha256Of(videoPath(1)), earlierHash);
    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(videoPath(2), &error), qPrintable(error));
    QVERIFY(!probe.framePtsMs.isEmpty());
    QVERIFY(probe.durationMs > probe.framePtsMs.last());
    QVERIFY(logText().contains("Recorder output exists; recording to the next free number"));
}

// Plays the tone to its end through pacat, run by `wrapper` when one is given.
// With its default latency of 2 s the null sink would take the whole tone at
// once, ahead of time, as no sound card does.
bool TestRecorderProgram::play(double frequency, double seconds, const QStringList &wrapper,
                               const QStringList &options)
{
    const QString file = m_temp + QStringLiteral("/tone-%1.raw").arg(frequency);
    QFile tone(file);
    if (!tone.open(QIODevice::WriteOnly) || tone.write(AudioTone::samples(frequency, seconds)) < 0)
        return false;
    tone.close();
    QProcess player;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), m_pulse.address());
    player.setProcessEnvironment(environment);
    const QStringList command = wrapper + QStringList{QStringLiteral("pacat"),
                                                      QStringLiteral("--rate=44100"),
                                                      QStringLiteral("--channels=2"),
                                                      QStringLiteral("--format=s16le"),
                                                      QStringLiteral("--latency-msec=100")}
                                + options + QStringList{file};
    player.start(command.first(), command.mid(1));
    return player.waitForStarted(generousMs)
           && QTest::qWaitFor([&] { return player.state() == QProcess::NotRunning; },
                              generousMs)
           && player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
}

// A recording on the test's sound server, stopped once `playing` is done;
// the duration answered, -1 when the run failed.
qint64 TestRecorderProgram::recordWhilePlaying(const QString &window, const QString &mode,
                                               const std::function<bool()> &playing)
{
    m_pulseAddress = m_pulse.address();
    Run run;
    if (!start(run, window, mode, RecorderBrowserEnd::acceptedAnswer)
        || !QTest::qWaitFor([&] { return run.browser->isAuthenticated(); }, generousMs))
        return -1;
    // The first frame on the timeline answers: the sound is recorded from then on.
    if (!run.browser->send("snapshot|" + snapshotId + "\n")
        || !run.browser->waitForReceived("|ok\n", generousMs) || !playing()
        || !run.browser->send("{\"action\":\"stop\"}\n")
        || !QTest::qWaitFor([&] { return durationIn(run.browser->received()) >= 0; },
                            generousMs)
        || !run.browser->send("{\"action\":\"exit\"}\n") || !finished(run)
        || run.process->exitCode() != 0)
        return -1;
    return durationIn(run.browser->received());
}

// The file's mpeg4 and aac streams, its length the duration answered, and
// what is heard in it; empty when any of it is wrong.
QList<int> TestRecorderProgram::recordedTones(qint64 duration, const QList<double> &tones) const
{
    VideoProbe probe;
    QString error;
    if (duration <= 0 || !probe.probe(videoPath(1), &error)) {
        qWarning() << "recording unreadable" << duration << error;
        return {};
    }
    const bool streams = probe.streams.size() == 2
                         && probe.streams.at(0).codec == QLatin1String("mpeg4")
                         && probe.streams.at(1).codec == QLatin1String("aac")
                         && probe.streams.at(1).sampleRate == 44100
                         && probe.streams.at(1).channels == 2
                         && probe.streams.at(1).sampleFormat == QLatin1String("fltp");
    const QList<qint16> mono = VideoProbe::decodeAudio(videoPath(1), probeRate);
    // Never past the video's end (an encoder frame is 23 ms).
    const bool inTime = probe.durationMs == duration
                        && mono.size() * 1000 / probeRate <= duration + 50;
    if (!streams || !inTime) {
        qWarning() << "recording differs" << probe.streams.size() << probe.durationMs << duration
                   << mono.size();
        return {};
    }
    return tonesHeard(mono, tones);
}

// A screen's sound is everything the default sink plays.
void TestRecorderProgram::screenRecordingCarriesTheSinksSound()
{
    const qint64 duration = recordWhilePlaying("0", "screen", [this] {
        return play(ownTone, 1, {}, {});
    });
    const QList<int> heard = recordedTones(duration, {ownTone});
    QVERIFY2(heard.count(0) >= 7, qPrintable(heardText(heard)));
    QVERIFY(logText().contains("FFmpeg recorder using audio encoder \"aac\""));
}

// A window's sound is that of its process and its children, not another's;
// the two seconds between the tones stay silent.
void TestRecorderProgram::windowRecordingCarriesOnlyItsProcessTree()
{
    const QString window = QString::number(m_window.id());
    const qint64 duration = recordWhilePlaying(window, "window", [this] {
        const QStringList shell{QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("\"$@\"; status=$?; exit $status"),
                                QStringLiteral("player")};
        return play(ownTone, 1, {}, {})
               && play(foreignTone, 2, {}, {QStringLiteral("--property=application.process.id=1")})
               && play(childTone, 1, shell, {});
    });
    const QList<int> heard = recordedTones(duration, {ownTone, childTone, foreignTone});
    const QString seen = heardText(heard);
    QVERIFY2(!heard.contains(2) && !heard.contains(-2), qPrintable(seen));
    QVERIFY2(heard.count(0) >= 7 && heard.count(1) >= 7, qPrintable(seen));
    const qsizetype lastOwn = heard.lastIndexOf(0);
    const qsizetype firstChild = heard.indexOf(1);
    QVERIFY2(lastOwn < firstChild, qPrintable(seen));
    // The other process played for 2 s meanwhile.
    QVERIFY2(firstChild - lastOwn >= 17, qPrintable(seen));
    QVERIFY(logText().contains("PulseAudio process loopback following sink input"));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, screenSize))
        return 1;
    QCoreApplication app(argc, argv);
    TestRecorderProgram test(&server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recorderprogram.moc"

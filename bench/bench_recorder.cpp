// Records a changing 1920x1080 screen of an Xvfb display of its own with
// sablonet-recorder, started as the browser starts it, and in the same run
// with `ffmpeg -f x11grab` (mpeg4, same size, 24 fps, same display), and
// prints frames per second, CPU seconds per recorded second and the resident
// memory of the recorder over the run. Targets: at least 0.95 of 24.4 frames
// per second, at most 1.2x ffmpeg's CPU per recorded second, flat memory.
// Usage: bench_recorder [seconds]

#include "recorderbrowserend.h"
#include "videoprobe.h"
#include "x11patternwindow.h"
#include "xvfbtestmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

const QSize screenSize(1920, 1080);

// CPU time, user plus system, of child processes that have ended and been waited for. A child
// still running adds nothing, so a caller reads this before the start and again after the end and
// takes the difference.
double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory of a process from its procfs status, or -1 when the file cannot be opened or has
// no such line. For "VmRSS:   51200 kB" the six characters of the label are cut, the blanks
// trimmed, and the first word gives 51200.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Result
{
    double cpuSeconds = 0;
    // Length of the finished video, not the seconds asked for; the rates are divided by it.
    double recordedSeconds = 0;
    qint64 frames = 0;
    // Samples in time order, filled only by the recorder's run; -1 marks a failed reading.
    QList<qint64> residentKiB;
};

// Fills in the frame count and the length from the finished video and leaves the CPU time and
// memory samples alone.
bool probe(const QString &path, Result &result)
{
    VideoProbe video;
    QString error;
    if (!video.probe(path, &error)) {
        std::fprintf(stderr, "ffprobe: %s\n", qPrintable(error));
        return false;
    }
    result.frames = video.framePtsMs.size();
    result.recordedSeconds = video.durationMs / 1000.0;
    return true;
}

// Drives one recording over the channel: listen, start, wait, stop, exit, then probe the file. The
// channel listens before the process starts, since the process gets its path and secret through
// the environment.
bool runRecorder(const QTemporaryDir &folder, quint32 output, int seconds, Result &result)
{
    RecorderBrowserEnd browser(folder.filePath("channel"));
    if (!browser.listen())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SABLONET_RECORDER_IPC_SERVER", browser.path());
    environment.insert("SABLONET_RECORDER_IPC_SECRET", QString::fromLatin1(browser.secret()));
    environment.insert("NORVA_SCREEN_CAPTURE_MODE", "screen");
    environment.insert("NORVA_SCREEN_CAPTURE_TARGET", QString::number(output));
    QProcess recorder;
    recorder.setProcessEnvironment(environment);
    recorder.setStandardOutputFile(QProcess::nullDevice());
    recorder.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = childCpuSeconds();
    recorder.start(QStringLiteral(BENCH_RECORDER_PATH),
                   {folder.path(), "ffmpeg-window-capture", folder.filePath("bench-Video%03d.mp4"),
                    "0", "0", "0", "1920", "1080", "1", ""});
    // The timed stretch begins only once the recorder has answered, so a slow start does not
    // shorten the recording.
    if (!browser.waitForReceived("1", 60000))
        return false;
    QTimer memory;
    QObject::connect(&memory, &QTimer::timeout,
                     [&] { result.residentKiB << residentKiB(recorder.processId()); });
    // Ticks arrive only while the event loop runs, here inside qWait. With 60 seconds the wait is
    // 60.5 s, which leaves room for the twelfth sample at 60 s.
    memory.start(5000);
    QTest::qWait(seconds * 1000 + 500);
    memory.stop();
    browser.send("{\"action\":\"stop\"}\n");
    if (!browser.waitForReceived("duration", 120000))
        return false;
    browser.send("{\"action\":\"exit\"}\n");
    // The process has to be gone before the CPU time is read, as a running child is not counted.
    if (!QTest::qWaitFor([&] { return recorder.state() == QProcess::NotRunning; }, 60000))
        return false;
    result.cpuSeconds = childCpuSeconds() - cpuBefore;
    return probe(folder.filePath("bench-Video001.mp4"), result);
}

bool runFfmpeg(const QTemporaryDir &folder, const QByteArray &display, int seconds, Result &result)
{
    QProcess ffmpeg;
    ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    const double cpuBefore = childCpuSeconds();
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "x11grab", "-framerate", "24",
                            "-video_size", "1920x1080", "-i", QString::fromLatin1(display), "-t",
                            QString::number(seconds), "-c:v", "mpeg4",
                            folder.filePath("ffmpeg.mp4")});
    // Waiting through the event loop keeps the painter in main ticking; a blocking wait would
    // freeze the picture being recorded. ffmpeg ends by itself after -t, and for 60 seconds the
    // limit is 180 s.
    if (!QTest::qWaitFor([&] { return ffmpeg.state() == QProcess::NotRunning; },
                         seconds * 1000 + 120000))
        return false;
    result.cpuSeconds = childCpuSeconds() - cpuBefore;
    return probe(folder.filePath("ffmpeg.mp4"), result);
}

void print(const char *name, const Result &result)
{
    std::printf("%-18s %6lld frames %7.2f s  %5.2f fps  %5.3f CPU s per recorded s\n", name,
                static_cast<long long>(result.frames), result.recordedSeconds,
                result.frames / result.recordedSeconds, result.cpuSeconds / result.recordedSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, screenSize))
        return 1;
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 and is turned down below.
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
    QTemporaryDir folder;
    X11PatternWindow window;
    if (seconds <= 0 || !folder.isValid() || !window.show(QRect(QPoint(0, 0), screenSize), Qt::red))
        return 1;
    // The whole screen changes colour every 40 ms, so every frame is new.
    int tick = 0;
    QTimer painter;
    // The hue moves 7 degrees a tick and wraps: tick 51 gives 357, tick 52 gives 4.
    QObject::connect(&painter, &QTimer::timeout,
                     [&] { window.fill(QColor::fromHsv((tick++ * 7) % 360, 255, 255)); });
    painter.start(40);

    Result recorder;
    Result ffmpeg;
    // One after the other, so that neither run competes with the other or lands in its CPU
    // difference.
    if (!runRecorder(folder, server.outputId(), seconds, recorder)
        || !runFfmpeg(folder, server.displayName(), seconds, ffmpeg)) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    print("sablonet-recorder", recorder);
    print("ffmpeg x11grab", ffmpeg);
    // Each side is divided by its own recorded length, so videos of unequal length still compare:
    // 0.30 against 0.25 CPU seconds prints 1.20x.
    std::printf("CPU per recorded second: %.2fx ffmpeg's\n",
                (recorder.cpuSeconds / recorder.recordedSeconds)
                    / (ffmpeg.cpuSeconds / ffmpeg.recordedSeconds));
    std::printf("recorder resident KiB every 5 s:");
    for (qint64 kib : recorder.residentKiB)
        std::printf(" %lld", static_cast<long long>(kib));
    std::printf("\n");
    return 0;
}

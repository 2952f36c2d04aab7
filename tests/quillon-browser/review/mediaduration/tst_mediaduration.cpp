/*
 * Checks probeMediaDurationMs against ffprobe's view of media files that ffmpeg generates once,
 * before the cases run. Each file is shaped so that a different source of the duration has to be
 * used: the container, the streams or the packets. The helpers turn ffprobe's text into expected
 * milliseconds with the same upward rounding that the rescaling table checks directly. The ffmpeg
 * and ffprobe programs must be found on the PATH.
 */
#include "review/mediaduration/mediaduration.h"

#include "review/files/reviewlocalpath.h"

#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

// QTest's columns and QFETCH carry values through QVariant, which needs FFmpeg's plain struct
// declared as a metatype.
Q_DECLARE_METATYPE(AVRational)

namespace {

// The program's standard output; false when it failed.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A program that can't be started ends up here too, as waitForFinished then returns false. The
    // output argument stays unchanged on failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// ffprobe's value of one entry ("format=duration", "stream=duration"), one line each.
QStringList probed(const QString &path, const QString &entries)
{
    QByteArray out;
    // The result is not checked: after a failure the output is empty and so is the returned list,
    // which the callers' comparisons then meet.
    run(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_entries", entries, "-of", "csv=p=0", path}, &out);
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

qint64 ceilMs(double seconds)
{
    // Rounding to whole microseconds first keeps floating-point noise from adding a millisecond:
    // 1.0010000001 s becomes 1001000 µs and then 1001 ms, where a direct ceiling would give 1002.
    // A real fraction still rounds up: 1.0011 s gives 1002 ms.
    return qint64(std::ceil(std::round(seconds * 1e6) / 1000.0));
}

// The span of the packets, from the earliest start to the latest end, as ffprobe lists them.
qint64 packetSpanMs(const QString &path)
{
    double first = std::numeric_limits<double>::max();
    double last = 0;
    // Both ends are searched over all packets because the listing need not follow presentation
    // time, and the last packet listed need not end last.
    for (const QString &line : probed(path, QStringLiteral("packet=pts_time,duration_time"))) {
        const QStringList fields = line.split(QLatin1Char(','));
        const double start = fields.value(0).toDouble();
        first = std::min(first, start);
        last = std::max(last, start + fields.value(1).toDouble());
    }
    return ceilMs(last - first);
}

} // namespace

// The duration probe of the review's video player over real media files: the
// container's duration first, then the streams', then the packets' span.
class TestMediaDuration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void probesEachSource_data();
    void probesEachSource();
    void unusableSourcesGiveZero_data();
    void unusableSourcesGiveZero();
    void rescalesRoundingUp_data();
    void rescalesRoundingUp();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// container.mp4 has a container duration; streams.mp4 is the same file with
// the movie header's duration zeroed (the tracks keep theirs); packets.mkv is
// written live, with no duration anywhere.
void TestMediaDuration::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QStringList video{"-v", "error", "-f", "lavfi", "-i",
                            "testsrc=duration=2.35:size=64x48:rate=20"};
    QVERIFY(run("ffmpeg", QStringList(video) << "-f" << "lavfi" << "-i" << "sine=duration=1.5"
                                            << "-c:v" << "mpeg4" << "-c:a" << "aac"
                                            << path("container.mp4")));
    QVERIFY(run("ffmpeg", QStringList(video) << "-c:v" << "mpeg4" << "-f" << "matroska"
                                            << "-live" << "1" << path("packets clip é.mkv")));
    QByteArray bytes = readFile(path("container.mp4"));
    // The index points at the box's type. From there come 4 bytes of version and flags, then
    // creation time, modification time and time scale at 4 bytes each, which puts the duration at
    // 4 + 4 * 4 = 20. Overwriting 4 bytes in place keeps the file's size, so the offsets stored
    // elsewhere in it stay valid.
    const qsizetype header = bytes.indexOf("mvhd");
    QVERIFY(header > 0 && bytes.at(header + 4) == 0); // version 0: 32-bit duration at +20
    bytes.replace(header + 20, 4, QByteArray(4, '\0'));
    QVERIFY(writeFile(path("streams.mp4"), bytes));
    // These checks prove the fixtures before they are used. If streams.mp4 still had a container
    // duration, or the live file any duration, the later cases would pass without reaching the
    // stream or packet step.
    QCOMPARE(probed(path("container.mp4"), "format=duration").value(0).toDouble() > 2, true);
    QCOMPARE(probed(path("streams.mp4"), "format=duration"), QStringList{"0.000000"});
    QCOMPARE(probed(path("streams.mp4"), "stream=duration").size(), 2);
    QCOMPARE(probed(path("packets clip é.mkv"), "format=duration"), QStringList{"N/A"});
    QCOMPARE(probed(path("packets clip é.mkv"), "stream=duration"), QStringList{"N/A"});
}

void TestMediaDuration::probesEachSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expectedFrom");
    QTest::addColumn<bool>("asUrl");
    QTest::newRow("container duration") << "container.mp4" << "format" << false;
    QTest::newRow("stream durations only") << "streams.mp4" << "streams" << false;
    QTest::newRow("packet scan") << "packets clip é.mkv" << "packets" << false;
    QTest::newRow("packet scan through its file URL") << "packets clip é.mkv" << "packets" << true;
}

void TestMediaDuration::probesEachSource()
{
    QFETCH(QString, name);
    QFETCH(QString, expectedFrom);
    QFETCH(bool, asUrl);
    const QString file = path(name);
    qint64 expected = 0;
    if (expectedFrom == "format") {
        expected = ceilMs(probed(file, "format=duration").value(0).toDouble());
    } else if (expectedFrom == "streams") {
        // The longest stream counts: the video lasts 2.35 s and the sound 1.5 s.
        for (const QString &value : probed(file, "stream=duration"))
            expected = std::max(expected, ceilMs(value.toDouble()));
    } else {
        expected = packetSpanMs(file);
    }
    // Without this, a failed ffprobe run would give 0 for the container and stream rows and agree
    // with a probe that found nothing.
    QVERIFY(expected > 0);
    QCOMPARE(probeMediaDurationMs(asUrl ? reviewLocalFileUrl(file) : file), expected);
}

void TestMediaDuration::unusableSourcesGiveZero_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("empty") << "";
    QTest::newRow("missing file") << "missing.mp4";
    QTest::newRow("folder") << ".";
    QTest::newRow("not media") << "notes.txt";
    QTest::newRow("web URL") << "https://example.org/clip.mp4";
}

void TestMediaDuration::unusableSourcesGiveZero()
{
    QFETCH(QString, source);
    QVERIFY(writeFile(path("notes.txt"), "no media in here"));
    // The empty source and the URL must arrive as written; the other names are placed in the
    // temporary folder, where "." stands for the folder itself.
    const QString given = source.isEmpty() || source.contains(':') ? source : path(source);
    QCOMPARE(probeMediaDurationMs(given), 0);
}

void TestMediaDuration::rescalesRoundingUp_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<AVRational>("timeBase");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("microseconds") << qint64(1500000) << AVRational{1, 1000000} << qint64(1500);
    // 1001 µs is 1.001 ms, so 2; in the next row 90001 / 90 is just over 1000, so 1001.
    QTest::newRow("rounded up") << qint64(1001) << AVRational{1, 1000000} << qint64(2);
    QTest::newRow("90 kHz") << qint64(90001) << AVRational{1, 90000} << qint64(1001);
    QTest::newRow("zero") << qint64(0) << AVRational{1, 1000} << qint64(0);
    QTest::newRow("negative") << qint64(-5) << AVRational{1, 1000} << qint64(0);
    // The smallest 64-bit value is FFmpeg's mark for a missing timestamp.
    QTest::newRow("no value") << qint64(std::numeric_limits<qint64>::min()) << AVRational{1, 1000}
                              << qint64(0);
    QTest::newRow("zero denominator") << qint64(5) << AVRational{1, 0} << qint64(0);
    QTest::newRow("negative numerator") << qint64(5) << AVRational{-1, 1000} << qint64(0);
    // The largest value comes back as it is and is not scaled, which would give about 9.2e15.
    QTest::newRow("maximum passes through") << std::numeric_limits<qint64>::max()
                                            << AVRational{1, 1000000}
                                            << std::numeric_limits<qint64>::max();
}

void TestMediaDuration::rescalesRoundingUp()
{
    QFETCH(qint64, value);
    QFETCH(AVRational, timeBase);
    QFETCH(qint64, ms);
    QCOMPARE(rescaleToMilliseconds(value, timeBase), ms);
}

QTEST_GUILESS_MAIN(TestMediaDuration)
#include "tst_mediaduration.moc"

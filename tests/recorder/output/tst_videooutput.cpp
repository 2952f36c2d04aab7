/*
 * Encodes small synthetic images with VideoOutput into a temporary folder, then opens the finished
 * files with VideoProbe and compares streams, frame times, length or pixels with what went in. The
 * order of calls is the same in each test: open, encodeVideoFrame with rising times,
 * flushVideoEncoder, writeLastVideoPacket with the cut-off time, closeOutput, and only then the
 * probe. The last frame has no successor, so its duration comes from the cut-off. Where several
 * frames are compared, their images follow from an index or a seed and can be made again for the
 * check.
 */
#include "output/videooutput.h"
#include "session/timeline/recordingclock.h"
#include "videoprobe.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

const QSize canvas(320, 240);

QImage filled(const QColor &colour, const QSize &size = canvas)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QColor colourOf(int index)
{
    // Steps of 47 degrees keep neighbouring frames clearly apart, so a lost or swapped frame shows
    // in its colour. Index 3 gives hue 141, and index 8 wraps from 376 to 16.
    return QColor::fromHsv((index * 47) % 360, 255, 255);
}

// Blocks of 8x8 pixels in random grey levels, new in every frame.
QImage blocks(quint32 seed)
{
    // The same seed gives the same image, which lets the test rebuild the source of a decoded
    // frame instead of keeping it.
    QRandomGenerator random(seed);
    QImage image(canvas, QImage::Format_ARGB32);
    // Both sides of the canvas are multiples of 8, giving 40 by 30 blocks. With another size the
    // inner loops would write past the last row or the end of a line.
    for (int y = 0; y < canvas.height(); y += 8) {
        for (int x = 0; x < canvas.width(); x += 8) {
            const int grey = random.bounded(256);
            for (int row = y; row < y + 8; ++row) {
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(row));
                std::fill(line + x, line + x + 8, qRgb(grey, grey, grey));
            }
        }
    }
    return image;
}

// Mean absolute difference in grey levels per pixel, from 0 to 255. Both images must cover the
// whole canvas.
double meanGreyError(const QImage &decoded, const QImage &source)
{
    qint64 sum = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            sum += qAbs(qGray(decoded.pixel(x, y)) - qGray(source.pixel(x, y)));
    }
    return double(sum) / (canvas.width() * canvas.height());
}

// Opens the output, encodes the images at their times and flushes the encoder.
bool encodeAll(VideoOutput &output, const QString &path, const QList<QImage> &images,
               const QList<qint64> &times)
{
    // Stops at the first call that fails. On success the caller still has to pass the cut-off to
    // writeLastVideoPacket() and close the output.
    if (!output.open(path))
        return false;
    for (int i = 0; i < images.size(); ++i) {
        if (!output.encodeVideoFrame(images.at(i), times.at(i)))
            return false;
    }
    return output.flushVideoEncoder();
}

// Compares each channel by itself and allows up to 23 levels, as mpeg4 and the conversion to
// yuv420p change colours a little. Frames 0 and 1 of colourOf() differ far more: their green is 0
// and about 200.
bool closeEnough(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24
           && qAbs(a.blue() - b.blue()) < 24;
}

} // namespace

class TestVideoOutput : public QObject
{
    Q_OBJECT

private slots:
    void framesLastUntilTheNextAndTheCutOff();
    void rateControlCountsFramesAtTheCadence();
    void invalidFramesAreRefused_data();
    void invalidFramesAreRefused();
    void encoderChoice_data();
    void encoderChoice();

private:
    QTemporaryDir m_folder;
};

void TestVideoOutput::framesLastUntilTheNextAndTheCutOff()
{
    QVERIFY(m_folder.isValid());
    RecordingClock clock;
    VideoOutput output(clock, canvas);
    // The folder "nested" does not exist yet, so open() has to create it.
    const QString path = m_folder.filePath(QStringLiteral("nested/steps.mp4"));
    // Uneven gaps, from 41 to 459 ms, show that frames keep their own times and are not moved to a
    // fixed rate.
    const QList<qint64> times{0, 41, 82, 200, 241, 700, 741};
    QList<QImage> images;
    for (int i = 0; i < times.size(); ++i)
        images << filled(colourOf(i));
    QVERIFY(encodeAll(output, path, images, times));
    QVERIFY(output.writeLastVideoPacket(1003));
    // A repeated call also has to succeed, and the duration checked below shows that it adds no
    // time.
    QVERIFY(output.writeLastVideoPacket(1003));
    QVERIFY(output.closeOutput());
    QCOMPARE(output.path(), path);

    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(path, &error), qPrintable(error));
    QCOMPARE(probe.streams.size(), 1);
    QCOMPARE(probe.streams.at(0).codec, QStringLiteral("mpeg4"));
    QCOMPARE(probe.streams.at(0).pixelFormat, QStringLiteral("yuv420p"));
    // No frame is added to fill the long gaps; the earlier one simply lasts longer.
    QCOMPARE(probe.streams.at(0).decodedFrames, times.size());
    // The last frame starts at 741 and lasts 262 ms, up to the cut-off.
    QCOMPARE(probe.durationMs, 1003);
    QCOMPARE(probe.framePtsMs, times);
    const QList<QImage> frames = VideoProbe::decodeFrames(path);
    QCOMPARE(frames.size(), times.size());
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames.at(i).size(), canvas);
        QVERIFY2(closeEnough(frames.at(i).pixelColor(160, 120), colourOf(i)),
                 qPrintable(QString::number(i)));
    }
}

// The bit rate is shared among the frames of the 41 ms cadence, not among
// those of the millisecond time base: detail survives the encoding.
void TestVideoOutput::rateControlCountsFramesAtTheCadence()
{
    QVERIFY(m_folder.isValid());
    RecordingClock clock;
    VideoOutput output(clock, canvas);
    const QString path = m_folder.filePath(QStringLiteral("blocks.mp4"));
    constexpr int frames = 24;
    QList<QImage> images;
    QList<qint64> times;
    for (int i = 0; i < frames; ++i) {
        images << blocks(quint32(i));
        times << i * 41;
    }
    QVERIFY(encodeAll(output, path, images, times));
    // The last of the 24 frames starts at 943, so a cut-off at 984 gives it the same 41 ms as the
    // others.
    QVERIFY(output.writeLastVideoPacket(frames * 41));
    QVERIFY(output.closeOutput());

    // Starved, the frames lose about 5 grey levels on average from the
    // second half of the second on; fed, less than 1.
    const QList<QImage> decoded = VideoProbe::decodeFrames(path);
    QCOMPARE(decoded.size(), frames);
    double error = 0;
    // Averages frames 12 to 23 only, from 492 ms on, where a shortage of bits shows; the earlier
    // frames would dilute the error.
    for (int i = frames / 2; i < frames; ++i)
        error += meanGreyError(decoded.at(i), blocks(quint32(i))) / (frames - frames / 2);
    // The limit lies between the two cases described above, with room for differences between
    // encoders.
    QVERIFY2(error < 2, qPrintable(QString::number(error)));
}

void TestVideoOutput::invalidFramesAreRefused_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<qint64>("pts");
    // The test encodes frames at 0 and 100 first, so the next time has to be greater than 100.
    QTest::newRow("same time again") << filled(Qt::red) << qint64(100);
    QTest::newRow("earlier time") << filled(Qt::red) << qint64(50);
    QTest::newRow("negative time") << filled(Qt::red) << qint64(-1);
    // The time 200 would be valid here and in the next row, so only the image can be the ground
    // for refusal.
    QTest::newRow("null image") << QImage() << qint64(200);
    QTest::newRow("other size") << filled(Qt::red, QSize(322, 240)) << qint64(200);
}

void TestVideoOutput::invalidFramesAreRefused()
{
    QFETCH(QImage, image);
    QFETCH(qint64, pts);
    QVERIFY(m_folder.isValid());
    RecordingClock clock;
    VideoOutput output(clock, canvas);
    const QString path = m_folder.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".mp4");
    QVERIFY(output.open(path));
    QVERIFY(output.encodeVideoFrame(filled(Qt::blue), 0));
    QVERIFY(output.encodeVideoFrame(filled(Qt::blue), 100));
    // An expected message that never comes fails the test, so each refusal must also log one of
    // these two warnings.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^(Rejecting invalid recorder video frame|Skipping "
                                            "frame with unexpected size)"));
    QVERIFY(!output.encodeVideoFrame(image, pts));
    // A refused frame must not end the recording: the next valid one is accepted, and the file
    // holds 0, 100 and 300 only.
    QVERIFY(output.encodeVideoFrame(filled(Qt::green), 300));
    QVERIFY(output.flushVideoEncoder());
    QVERIFY(output.writeLastVideoPacket(400));
    QVERIFY(output.closeOutput());
    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(path, &error), qPrintable(error));
    QCOMPARE(probe.framePtsMs, QList<qint64>({0, 100, 300}));
}

void TestVideoOutput::encoderChoice_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("pixelFormat");
    QTest::newRow("mpeg4") << QStringList{"mpeg4"} << QString() << "mp4" << "mpeg4" << "yuv420p";
    // An unknown name leads to the FFV1 fallback, which changes the container to mkv and the pixel
    // format to bgra.
    QTest::newRow("missing encoder")
        << QStringList{"no-such-encoder"} << QString() << "mkv" << "ffv1" << "bgra";
    // The name is passed over with a warning of its own, and as nothing else is preferred the
    // fallback follows here too.
    QTest::newRow("forbidden encoder")
        << QStringList{"libx264"} << "Skipping forbidden video encoder \"libx264\"" << "mkv"
        << "ffv1" << "bgra";
}

void TestVideoOutput::encoderChoice()
{
    QFETCH(QStringList, preferred);
    QFETCH(QString, warning);
    QFETCH(QString, suffix);
    QFETCH(QString, codec);
    QFETCH(QString, pixelFormat);
    QVERIFY(m_folder.isValid());
    RecordingClock clock;
    VideoOutput output(clock, canvas);
    output.setPreferredEncoders(preferred);
    // Expected messages have to be announced before the call that logs them, so this comes ahead
    // of open().
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    if (suffix == QLatin1String("mkv"))
        QTest::ignoreMessage(QtWarningMsg, "Recording with FFV1 fallback because no preferred "
                                           "video encoder was opened.");
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(output.open(m_folder.filePath(name + ".mp4")));
    // The fallback replaces the suffix that was asked for, so path() has to be used to find the
    // file after open().
    QCOMPARE(output.path(), m_folder.filePath(name + "." + suffix));
    QCOMPARE(output.encoderName(), codec);
    QVERIFY(output.encodeVideoFrame(filled(Qt::yellow), 0));
    QVERIFY(output.flushVideoEncoder());
    QVERIFY(output.writeLastVideoPacket(500));
    QVERIFY(output.closeOutput());
    // After a fallback no file may be left under the mp4 name.
    QVERIFY(!QFileInfo::exists(m_folder.filePath(name + ".mp4")) || suffix == "mp4");

    VideoProbe probe;
    QString error;
    QVERIFY2(probe.probe(output.path(), &error), qPrintable(error));
    QCOMPARE(probe.streams.size(), 1);
    QCOMPARE(probe.streams.at(0).codec, codec);
    QCOMPARE(probe.streams.at(0).pixelFormat, pixelFormat);
    // With a single frame at 0 the whole length comes from the cut-off.
    QCOMPARE(probe.durationMs, 500);
    const QList<QImage> frames = VideoProbe::decodeFrames(output.path());
    QCOMPARE(frames.size(), 1);
    QVERIFY(closeEnough(frames.first().pixelColor(10, 10), Qt::yellow));
}

QTEST_GUILESS_MAIN(TestVideoOutput)
#include "tst_videooutput.moc"

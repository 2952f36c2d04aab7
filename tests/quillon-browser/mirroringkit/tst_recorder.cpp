#include "mirroringkit/recorder.h"

#include "colourbandstream.h"
#include "logcapture.h"
#include "recordedvideo.h"
#include "testfiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using qsc::Recorder;
using qsc::VideoPacket;

namespace {

const QSize StreamSize(320, 240);
constexpr int FramesPerSecond = 10;

VideoPacket configPacket(const ColourBandStream &stream)
{
    VideoPacket packet;
    packet.data = stream.config();
    packet.config = true;
    return packet;
}

VideoPacket framePacket(const ColourBandStream::Frame &frame)
{
    VideoPacket packet;
    packet.data = frame.data;
    packet.pts = frame.ptsUs;
    packet.keyFrame = frame.keyFrame;
    return packet;
}

// Records the stream's config and its first frames, leaving the file open.
bool recordFrames(Recorder &recorder, const ColourBandStream &stream, int count)
{
    if (!recorder.write(configPacket(stream)))
        return false;
    const QList<ColourBandStream::Frame> frames = stream.frames();
    for (int i = 0; i < count; ++i) {
        if (!recorder.write(framePacket(frames.at(i))))
            return false;
    }
    return true;
}

// The file's digest as sha256sum prints it.
QString sha256(const QString &path)
{
    return toolDigest(QStringLiteral("sha256sum"), {}, path);
}

} // namespace

class TestRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void packetsAreRecordedUnchanged();
    void unfinishedFileIsReadable();
    void laterConfigGoesBeforeTheNextFrame();
    void secondRecordingGoesBesideTheFirst();
    void recordingWithoutPacketsLeavesNoFile();
    void uncreatableFileIsReported();

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ColourBandStream> m_stream;
};

void TestRecorder::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_stream = std::make_unique<ColourBandStream>(StreamSize, 25, FramesPerSecond);
    QVERIFY2(m_stream->isValid(), qPrintable(m_stream->error()));
}

// Stream copy: every NAL unit the device sent is in the file, byte for byte,
// the parameter sets in its sample description, one sample per packet.
void TestRecorder::packetsAreRecordedUnchanged()
{
    const QString path = m_folder.filePath(QStringLiteral("unchanged.mp4"));
    Recorder recorder;
    QVERIFY(recorder.start(path, StreamSize));
    QCOMPARE(recorder.path(), path);
    const QList<ColourBandStream::Frame> frames = m_stream->frames();
    QVERIFY(recordFrames(recorder, *m_stream, int(frames.size())));
    QVERIFY2(recorder.finish(), qPrintable(recorder.error()));

    const RecordedVideo video(path);
    QVERIFY2(video.error().isEmpty(), qPrintable(video.error()));
    QVERIFY(video.format().contains(QStringLiteral("mp4")));
    QCOMPARE(video.size(), StreamSize);
    QCOMPARE(video.parameterSets(), RecordedVideo::annexBNalUnits(m_stream->config()));
    QCOMPARE(video.samples().size(), frames.size());
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(video.samples().at(i), RecordedVideo::annexBNalUnits(frames.at(i).data));
        QCOMPARE(video.keyFrames().at(i), frames.at(i).keyFrame);
    }
}

// A program killed while recording leaves the fragments of every key frame
// interval that ended: the copy taken before finish() reads to its end.
void TestRecorder::unfinishedFileIsReadable()
{
    const QString path = m_folder.filePath(QStringLiteral("killed.mp4"));
    const QString copy = m_folder.filePath(QStringLiteral("killed-copy.mp4"));
    Recorder recorder;
    QVERIFY(recorder.start(path, StreamSize));
    // Key frames at 0, 10 and 20: two intervals are complete.
    QVERIFY(recordFrames(recorder, *m_stream, 22));
    QVERIFY(QFile::copy(path, copy));

    const RecordedVideo video(copy);
    QVERIFY2(video.error().isEmpty(), qPrintable(video.error()));
    QCOMPARE(video.samples().size(), 2 * FramesPerSecond);
    const QList<ColourBandStream::Frame> frames = m_stream->frames();
    for (int i = 0; i < video.samples().size(); ++i)
        QCOMPARE(video.samples().at(i), RecordedVideo::annexBNalUnits(frames.at(i).data));
    QVERIFY(recorder.finish());
}

// Parameter sets sent again (a rotation gives new ones) are kept in front of
// the next frame rather than dropped.
void TestRecorder::laterConfigGoesBeforeTheNextFrame()
{
    const QString path = m_folder.filePath(QStringLiteral("reconfigured.mp4"));
    Recorder recorder;
    QVERIFY(recorder.start(path, StreamSize));
    const QList<ColourBandStream::Frame> frames = m_stream->frames();
    QVERIFY(recordFrames(recorder, *m_stream, 1));
    QVERIFY(recorder.write(configPacket(*m_stream)));
    QVERIFY(recorder.write(framePacket(frames.at(1))));
    QVERIFY(recorder.finish());

    const RecordedVideo video(path);
    QVERIFY2(video.error().isEmpty(), qPrintable(video.error()));
    QCOMPARE(video.samples().size(), 2);
    QCOMPARE(video.samples().at(1), RecordedVideo::annexBNalUnits(m_stream->config())
                                        + RecordedVideo::annexBNalUnits(frames.at(1).data));
}

// A device replugged in one acquisition records again to the same path: the
// first recording stays as it was, the later ones go beside it, each noted.
void TestRecorder::secondRecordingGoesBesideTheFirst()
{
    const QString path = m_folder.filePath(QStringLiteral("acq-Video-Device.mp4"));
    {
        Recorder first;
        QVERIFY(first.start(path, StreamSize));
        QVERIFY(recordFrames(first, *m_stream, 5));
        QVERIFY(first.finish());
    }
    const QString firstHash = sha256(path);
    QVERIFY(!firstHash.isEmpty());

    LogCapture log;
    for (int number : {2, 3}) {
        const QString expected =
            m_folder.filePath(QStringLiteral("acq-Video-Device-%1.mp4").arg(number));
        Recorder later;
        QVERIFY(later.start(path, StreamSize));
        QCOMPARE(later.path(), expected);
        QVERIFY(recordFrames(later, *m_stream, 3));
        QVERIFY(later.finish());
        QCOMPARE(RecordedVideo(expected).samples().size(), 3);
        QCOMPARE(log.messagesContaining(expected).size(), 1);
    }
    QCOMPARE(sha256(path), firstHash);
    QCOMPARE(RecordedVideo(path).samples().size(), 5);
}

void TestRecorder::recordingWithoutPacketsLeavesNoFile()
{
    const QString path = m_folder.filePath(QStringLiteral("nothing.mp4"));
    Recorder recorder;
    QVERIFY(recorder.start(path, StreamSize));
    QVERIFY(QFile::exists(path));
    QVERIFY(recorder.finish());
    QVERIFY(!QFile::exists(path));
}

void TestRecorder::uncreatableFileIsReported()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not create")));
    Recorder recorder;
    QVERIFY(!recorder.start(m_folder.filePath(QStringLiteral("missing/folder/video.mp4")),
                            StreamSize));
    QVERIFY(recorder.error().contains(QStringLiteral("could not create")));
    QVERIFY(!recorder.write(configPacket(*m_stream)));
}

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"

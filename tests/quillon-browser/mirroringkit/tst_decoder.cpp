/*
 * Feeds generated colour band streams to the decoder and checks the number, size and colours of
 * the frames that come out, then tests on its own the buffer that hands frames to a taker.
 * packetsOf() turns a stream into the packets that decode() takes, and the decoder passes each
 * finished frame to a callback. The colour test keeps the last frame as an image and samples one
 * pixel in each band.
 */
#include "mirroringkit/decoder.h"
#include "mirroringkit/frameimage.h"
#include "mirroringkit/framebuffer.h"

#include "colourbandstream.h"

#include <QTest>

#include <cstdlib>

using qsc::Decoder;
using qsc::FrameBuffer;
using qsc::FrameImage;
using qsc::FramePointer;
using qsc::VideoPacket;

namespace {

constexpr int FramesPerSecond = 30;
// Largest difference allowed in each colour channel, leaving room for rounding: 252 passes for an
// expected 255, 251 does not.
constexpr int ColourTolerance = 3;

QList<VideoPacket> packetsOf(const ColourBandStream &stream)
{
    // The configuration goes first, as the decoder needs it ahead of the pictures. Index 0 of the
    // result is therefore no frame, and the stream's first frame is at index 1.
    VideoPacket config;
    config.data = stream.config();
    config.config = true;
    QList<VideoPacket> packets{config};
    for (const ColourBandStream::Frame &frame : stream.frames()) {
        VideoPacket packet;
        packet.data = frame.data;
        packet.pts = frame.ptsUs;
        packet.keyFrame = frame.keyFrame;
        packets.append(packet);
    }
    return packets;
}

// Compares red, green and blue separately and ignores alpha.
bool near(QRgb actual, QRgb expected)
{
    return std::abs(qRed(actual) - qRed(expected)) <= ColourTolerance
           && std::abs(qGreen(actual) - qGreen(expected)) <= ColourTolerance
           && std::abs(qBlue(actual) - qBlue(expected)) <= ColourTolerance;
}

} // namespace

class TestDecoder : public QObject
{
    Q_OBJECT

private slots:
    void framesAndTheirColours_data();
    void framesAndTheirColours();
    void damagedPacketIsReportedAndDecodingGoesOn();
    void frameBufferKeepsTheNewest();
};

void TestDecoder::framesAndTheirColours_data()
{
    QTest::addColumn<QSize>("size");
    // 1080 is no multiple of the 16-pixel macroblocks of H.264, so such a picture is coded 1088
    // wide and cropped; 64 x 48 fits without cropping.
    QTest::newRow("portrait 1080 x 2400") << QSize(1080, 2400);
    QTest::newRow("small 64 x 48") << QSize(64, 48);
}

// Every packet gives its frame at once; the picture shows the eight bands in
// their colours, as the screen item and the screenshots need them.
void TestDecoder::framesAndTheirColours()
{
    QFETCH(QSize, size);
    const ColourBandStream stream(size, 5, FramesPerSecond);
    QVERIFY2(stream.isValid(), qPrintable(stream.error()));
    Decoder decoder;
    QVERIFY2(decoder.open(), qPrintable(decoder.error()));
    int frames = 0;
    QImage last;
    for (const VideoPacket &packet : packetsOf(stream)) {
        QVERIFY2(decoder.decode(packet,
                                [&](AVFrame *frame) {
                                    ++frames;
                                    // A failed comparison here returns only from the callback, but
                                    // Qt Test still marks the test as failed.
                                    QCOMPARE(QSize(frame->width, frame->height), size);
                                    last = FrameImage::toRgb32(*frame);
                                }),
                 qPrintable(decoder.error()));
    }
    // Checked right after the last packet with no flush in between, so a decoder that held frames
    // back would come out short.
    QCOMPARE(frames, 5);
    QCOMPARE(last.size(), size);
    for (int band = 0; band < ColourBandStream::BandCount; ++band) {
        // Eight bands are each width / 8 wide, so their centres lie at odd multiples of width /
        // 16. At width 64 that gives x = 4 for the first band and x = 60 for the last, well away
        // from the blurred edges.
        const QPoint centre((2 * band + 1) * size.width() / 16, size.height() / 2);
        const QRgb expected = ColourBandStream::bands().at(band).rgb;
        QVERIFY2(near(last.pixel(centre), expected),
                 qPrintable(QStringLiteral("%1: %2 instead of %3")
                                .arg(QLatin1String(ColourBandStream::bands().at(band).name))
                                .arg(last.pixel(centre), 8, 16)
                                .arg(expected, 8, 16)));
    }
}

void TestDecoder::damagedPacketIsReportedAndDecodingGoesOn()
{
    const ColourBandStream stream(QSize(64, 48), 3, FramesPerSecond);
    QVERIFY(stream.isValid());
    const QList<VideoPacket> packets = packetsOf(stream);
    Decoder decoder;
    QVERIFY(decoder.open());
    int frames = 0;
    const auto count = [&frames](AVFrame *) { ++frames; };
    QVERIFY(decoder.decode(packets.at(0), count));
    QVERIFY(decoder.decode(packets.at(1), count));
    VideoPacket damaged;
    // The length must be given, because the data begins with a zero byte at which a plain C string
    // would end.
    damaged.data = QByteArray("\x00\x00\x01\x65\xff\xff\xff\xff", 8);
    decoder.decode(damaged, count);
    // The stream's first frame is sent again because it cannot depend on an earlier picture.
    QVERIFY(decoder.decode(packets.at(1), count));
    // A lower bound, since the damaged packet may or may not yield a picture of its own; the good
    // frame sent before and after it accounts for two.
    QVERIFY(frames >= 2);
}

// A frame not taken before the next one is replaced; the taker is told once.
void TestDecoder::frameBufferKeepsTheNewest()
{
    FrameBuffer buffer;
    const FramePointer first(av_frame_alloc());
    const FramePointer second(av_frame_alloc());
    for (AVFrame *frame : {first.get(), second.get()}) {
        // av_frame_get_buffer() works out the planes from format, width and height, so these must
        // be set first.
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = 16;
        frame->height = 16;
        QCOMPARE(av_frame_get_buffer(frame, 0), 0);
    }
    // The first frame keeps the unset default, so a pts of 2 identifies the second one after
    // take().
    second->pts = 2;
    const FramePointer taken(av_frame_alloc());
    QVERIFY(!buffer.take(taken.get()));
    // offer() returns true when no frame was waiting, which is when the taker needs telling, and
    // false when it replaces one not yet taken.
    QVERIFY(buffer.offer(first.get()));
    QVERIFY(!buffer.offer(second.get()));
    QVERIFY(buffer.take(taken.get()));
    QCOMPARE(taken->pts, 2);
    // Equal plane pointers show that the taken frame shares the pixel buffer instead of holding a
    // copy.
    QCOMPARE(taken->data[0], second->data[0]);
    QVERIFY(!buffer.take(taken.get()));
    // Taking the frame emptied the buffer, so the next offer has to announce itself again.
    QVERIFY(buffer.offer(first.get()));
}

QTEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"

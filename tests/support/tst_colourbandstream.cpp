/*
 * Checks ColourBandStream by decoding its H.264 packets with libavcodec and comparing samples with
 * the colours the bands should have. decode turns a stream into packed planes, and nalTypes lists
 * what a packet contains without decoding it. The remaining cases cover packet layout and
 * timestamps, the mapping from a column to its band, and the refusal of sizes, counts and rates
 * that cannot be encoded.
 */
#include "colourbandstream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QTest>

namespace {

// Largest accepted difference of a decoded sample from its wanted value, in steps of the 0 to 255
// scale.
constexpr int Tolerance = 3;

struct DecodedPicture
{
    QSize size;
    int format = -1;
    QList<QByteArray> planes; // Y, Cb, Cr, rows packed
};

// Copies row by row because linesize may exceed the visible width through padding. The shift is 0
// for luma and 1 for the chroma planes, which have half the width and height: a 130x34 picture
// gives 65x17 chroma samples.
QByteArray packedPlane(const AVFrame *frame, int plane, int shift)
{
    const int width = frame->width >> shift;
    const int height = frame->height >> shift;
    QByteArray packed;
    for (int y = 0; y < height; ++y)
        packed.append(reinterpret_cast<const char *>(frame->data[plane])
                          + qsizetype(y) * frame->linesize[plane], width);
    return packed;
}

// libavcodec's own H.264 decoder, fed the packets as a mirroring client does: the
// config packet joined to the frame after it (the decoder takes no packet without a
// picture), then every frame packet alone.
QList<DecodedPicture> decode(const ColourBandStream &stream)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    QList<DecodedPicture> pictures;
    if (avcodec_open2(decoder, codec, nullptr) < 0)
        return pictures;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    QList<QByteArray> packets;
    for (const ColourBandStream::Frame &streamFrame : stream.frames())
        packets.append(streamFrame.data);
    // The decoder gets the parameter sets and the first picture in one packet.
    if (!packets.isEmpty())
        packets.first().prepend(stream.config());
    packets.append(QByteArray()); // drains
    bool refused = false;
    // The packet only borrows the bytes. The list outlives the loop, and libavcodec makes its own
    // copy of data that is not reference counted.
    for (QByteArray &bytes : packets) {
        if (refused)
            break;
        packet->data = reinterpret_cast<uint8_t *>(bytes.data());
        packet->size = static_cast<int>(bytes.size());
        // A null packet tells the decoder that the stream has ended, so it hands out the pictures
        // it still holds.
        refused = avcodec_send_packet(decoder, bytes.isEmpty() ? nullptr : packet) < 0;
        // Takes out every finished picture before the next send. With output left waiting, the
        // decoder could answer that send with EAGAIN, which would count as refused here.
        while (avcodec_receive_frame(decoder, frame) == 0) {
            pictures.append({QSize(frame->width, frame->height), frame->format,
                             {packedPlane(frame, 0, 0), packedPlane(frame, 1, 1),
                              packedPlane(frame, 2, 1)}});
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    // One refused packet discards all pictures, so the count check in the test fails instead of
    // passing on a partial decode.
    return refused ? QList<DecodedPicture>() : pictures;
}

// The NAL unit types of an Annex B byte stream, in order.
QList<int> nalTypes(const QByteArray &bytes)
{
    QList<int> types;
    const QByteArray startCode("\0\0\1", 3);
    // The three-byte pattern also matches the end of a four-byte start code. The byte after it is
    // the NAL header, whose low five bits are the type: 0x67 & 0x1f is 7. A start code with
    // nothing behind it is skipped.
    for (qsizetype at = bytes.indexOf(startCode); at >= 0 && at + 3 < bytes.size();
         at = bytes.indexOf(startCode, at + 3))
        types.append(bytes.at(at + 3) & 0x1f);
    return types;
}

} // namespace

class TestColourBandStream : public QObject
{
    Q_OBJECT

private slots:
    void decodesToTheBands_data();
    void decodesToTheBands();
    void packetsAsADeviceSendsThem();
    void bandAt_data();
    void bandAt();
    void refusesWhatH264CannotCarry_data();
    void refusesWhatH264CannotCarry();
};

void TestColourBandStream::decodesToTheBands_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frameCount");

    // 1080 is 67 macroblocks of 16 and 8 columns more, so the decoded width is right only if the
    // stream crops the padding.
    QTest::newRow("phone portrait") << QSize(1080, 2400) << 3;
    QTest::newRow("small") << QSize(64, 48) << 5;
    // Bands of 16.25 columns: their edges fall inside chroma samples and macroblocks.
    QTest::newRow("uneven bands") << QSize(130, 34) << 2;
    QTest::newRow("landscape") << QSize(640, 360) << 2;
}

void TestColourBandStream::decodesToTheBands()
{
    QFETCH(QSize, size);
    QFETCH(int, frameCount);
    const ColourBandStream stream(size, frameCount, 30);
    QVERIFY2(stream.isValid(), qPrintable(stream.error()));
    QCOMPARE(stream.size(), size);

    const QList<DecodedPicture> pictures = decode(stream);
    QCOMPARE(pictures.size(), frameCount);
    for (const DecodedPicture &picture : pictures) {
        QCOMPARE(picture.size, size);
        QCOMPARE(picture.format, int(AV_PIX_FMT_YUV420P));
        // The divisor 16 below is twice the eight bands. At width 130, band 1 gives 3 * 130 / 16 =
        // 24, well inside its columns 17 to 32.
        for (int band = 0; band < ColourBandStream::BandCount; ++band) {
            // Middle column of the band, on even columns and rows for the chroma sample.
            const int x = ((2 * band + 1) * size.width() / 16) & ~1;
            const ColourBand &expected = ColourBandStream::bands()[band];
            QCOMPARE(ColourBandStream::bandAt(x, size.width()).name, expected.name);
            // Samples the top, the middle and the last even row; for height 34 these are 0, 16 and
            // 32.
            for (const int y : {0, (size.height() / 2) & ~1, size.height() - 2}) {
                // Index into a packed chroma plane: at width 130, x 24 and y 16 give 8 * 65 + 12 =
                // 532.
                const int chromaAt = (y / 2) * (size.width() / 2) + x / 2;
                // QByteArray holds char, which may be signed, so samples above 127 would turn
                // negative without the quint8 cast.
                const int found[] = {quint8(picture.planes[0].at(y * size.width() + x)),
                                     quint8(picture.planes[1].at(chromaAt)),
                                     quint8(picture.planes[2].at(chromaAt))};
                const int wanted[] = {expected.y, expected.cb, expected.cr};
                for (int plane = 0; plane < 3; ++plane)
                    QVERIFY2(qAbs(found[plane] - wanted[plane]) <= Tolerance,
                             qPrintable(QStringLiteral("%1 at %2,%3: plane %4 is %5, not %6")
                                            .arg(QLatin1String(expected.name)).arg(x).arg(y)
                                            .arg(plane).arg(found[plane]).arg(wanted[plane])));
            }
        }
    }
}

void TestColourBandStream::packetsAsADeviceSendsThem()
{
    constexpr int Rate = 25;
    // 51 frames at rate 25 put key frames at 0, 25 and 50, so the interval is seen to repeat.
    const ColourBandStream stream(QSize(320, 240), 2 * Rate + 1, Rate);
    QVERIFY2(stream.isValid(), qPrintable(stream.error()));
    QCOMPARE(stream.framesPerSecond(), Rate);

    // Sequence then picture parameter set, nothing else.
    QCOMPARE(nalTypes(stream.config()), (QList<int>{7, 8}));
    // Constrained baseline: profile 66 with constraint_set1.
    const QByteArray config = stream.config();
    // Steps over the start code to the NAL header. The profile is the byte after it and the
    // constraint flags follow, where 0x40 is constraint_set1.
    const qsizetype sps = config.indexOf(QByteArray("\0\0\1", 3)) + 3;
    QCOMPARE(quint8(config.at(sps + 1)), quint8(66));
    QVERIFY(config.at(sps + 2) & 0x40);

    const QList<ColourBandStream::Frame> frames = stream.frames();
    QCOMPARE(frames.size(), 2 * Rate + 1);
    for (int index = 0; index < frames.size(); ++index) {
        // Multiplies before dividing, in 64 bits, so rounding does not add up; at this rate the
        // frames lie 40000 microseconds apart.
        QCOMPARE(frames[index].ptsUs, qint64(index) * 1000000 / Rate);
        QCOMPARE(frames[index].keyFrame, index % Rate == 0);
        QVERIFY(!frames[index].data.isEmpty());
        // Parameter sets travel only in the config packet.
        const QList<int> types = nalTypes(frames[index].data);
        QVERIFY(!types.contains(7) && !types.contains(8));
        // Type 5 is a slice of an IDR picture, where a decoder can start afresh, so it must appear
        // in key frames and nowhere else.
        QCOMPARE(types.contains(5), frames[index].keyFrame);
    }
}

void TestColourBandStream::bandAt_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");

    // At width 1080 a band is 135 columns, so 134 and 135 lie on either side of an edge. At width
    // 130 the edge is at 16.25, between columns 16 and 17. Columns outside the picture count to
    // the nearest end band.
    QTest::newRow("first column") << 0 << 1080 << QByteArray("white");
    QTest::newRow("last of the first band") << 134 << 1080 << QByteArray("white");
    QTest::newRow("first of the second band") << 135 << 1080 << QByteArray("yellow");
    QTest::newRow("middle") << 540 << 1080 << QByteArray("magenta");
    QTest::newRow("last column") << 1079 << 1080 << QByteArray("black");
    QTest::newRow("uneven: 16.25 columns each") << 16 << 130 << QByteArray("white");
    QTest::newRow("uneven: second band") << 17 << 130 << QByteArray("yellow");
    QTest::newRow("left of the picture") << -5 << 1080 << QByteArray("white");
    QTest::newRow("right of the picture") << 5000 << 1080 << QByteArray("black");
}

void TestColourBandStream::bandAt()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);
    // Wrapped in QByteArray so that the names are compared as text.
    QCOMPARE(QByteArray(ColourBandStream::bandAt(x, width).name), expected);
}

void TestColourBandStream::refusesWhatH264CannotCarry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<int>("rate");

    // Each row breaks one rule. Odd sizes cannot be halved for 4:2:0 chroma, and 8194 is even so
    // that only its magnitude can be the reason.
    QTest::newRow("odd width") << QSize(641, 360) << 1 << 30;
    QTest::newRow("odd height") << QSize(640, 361) << 1 << 30;
    QTest::newRow("empty") << QSize(0, 0) << 1 << 30;
    QTest::newRow("too wide") << QSize(8194, 16) << 1 << 30;
    QTest::newRow("no frames") << QSize(64, 48) << 0 << 30;
    QTest::newRow("no rate") << QSize(64, 48) << 1 << 0;
}

// A refused stream must give a reason and carry no packets at all, so nothing half built can be
// sent.
void TestColourBandStream::refusesWhatH264CannotCarry()
{
    QFETCH(QSize, size);
    QFETCH(int, frameCount);
    QFETCH(int, rate);
    const ColourBandStream stream(size, frameCount, rate);
    QVERIFY(!stream.isValid());
    QVERIFY(!stream.error().isEmpty());
    QVERIFY(stream.config().isEmpty());
    QVERIFY(stream.frames().isEmpty());
}

QTEST_GUILESS_MAIN(TestColourBandStream)
#include "tst_colourbandstream.moc"

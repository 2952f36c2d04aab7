/*
 * Paints one still picture of colour bands and encodes it frameCount times with libx264 while the
 * object is constructed; afterwards the getters only hand out the stored results. The constructor
 * opens the encoder, fills the picture, takes the parameter sets from the encoder's extradata and
 * then collects the packets. Each step reports failure through the same error text, which
 * isValid() reads. The band table serves both the painting and the tests' comparison, through
 * bandAt().
 */
#include "colourbandstream.h"

#include "mirroringkit/ffmpegpointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <memory>

namespace {

constexpr int MaximumSide = 8192;
constexpr qint64 MicrosecondsPerSecond = 1000000;

// 75 % amplitude (191 of 255); YUV by BT.709 in limited range, rounded.
const std::array<ColourBand, ColourBandStream::BandCount> Bands{{
    {"white", qRgb(191, 191, 191), 180, 128, 128},
    {"yellow", qRgb(191, 191, 0), 168, 44, 136},
    {"cyan", qRgb(0, 191, 191), 145, 147, 44},
    {"green", qRgb(0, 191, 0), 133, 63, 52},
    {"magenta", qRgb(191, 0, 191), 63, 193, 204},
    {"red", qRgb(191, 0, 0), 51, 109, 212},
    {"blue", qRgb(0, 0, 191), 28, 212, 120},
    {"black", qRgb(0, 0, 0), 16, 128, 128},
}};

using CodecContext = qsc::CodecContextPointer;
using qsc::FramePointer;
using qsc::PacketPointer;

QString avError(const char *what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(text));
}

// Constrained baseline without look-ahead: every frame leaves the encoder at
// once, as from a phone's encoder, and one thread keeps the bytes repeatable.
CodecContext openEncoder(const QSize &size, int framesPerSecond, QString &error)
{
    // Asked for by name, since the private options set below are libx264's own and another H.264
    // encoder need not know them.
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        error = QStringLiteral("libavcodec has no libx264 encoder");
        return {};
    }
    CodecContext context(avcodec_alloc_context3(codec));
    context->width = size.width();
    context->height = size.height();
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a frame's index serves as its pts.
    context->time_base = {1, framesPerSecond};
    context->framerate = {framesPerSecond, 1};
    // At 30 frames per second, frames 0, 30 and 60 are key frames at the latest.
    context->gop_size = framesPerSecond;
    context->max_b_frames = 0;
    context->thread_count = 1;
    // Puts SPS and PPS into extradata instead of in front of the key frames; the constructor takes
    // the config packet from there.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "profile", "baseline", 0);
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    av_dict_set(&options, "crf", "12", 0);
    // Tests read their own output; the encoder's banner and summary are noise there.
    av_dict_set(&options, "x264-params", "log=-1", 0);
    const int opened = avcodec_open2(context.get(), codec, &options);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it has to be
    // freed on success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        error = avError("opening libx264", opened);
        return {};
    }
    return context;
}

// Writes one component of the bands into one plane. shift is 0 for luma and 1 for the chroma
// planes, which have half the width and height; x << shift turns a plane's column back into a
// picture column. In a picture 48 wide, chroma column 3 stands for column 6, and 6 * 8 / 48 = 1 is
// yellow. Rows are linesize bytes apart, which may be more than the width.
void fillPlane(AVFrame *frame, int plane, int shift, int ColourBand::*component)
{
    const int width = frame->width >> shift;
    const int height = frame->height >> shift;
    for (int x = 0; x < width; ++x) {
        const int value = ColourBandStream::bandAt(x << shift, frame->width).*component;
        for (int y = 0; y < height; ++y)
            frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(value);
    }
}

FramePointer bandPicture(const QSize &size, QString &error)
{
    FramePointer frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.width();
    frame->height = size.height();
    // The format and both sides must be set before this call, as it sizes the planes by them.
    const int allocated = av_frame_get_buffer(frame.get(), 0);
    if (allocated < 0) {
        error = avError("allocating a picture", allocated);
        return {};
    }
    fillPlane(frame.get(), 0, 0, &ColourBand::y);
    fillPlane(frame.get(), 1, 1, &ColourBand::cb);
    fillPlane(frame.get(), 2, 1, &ColourBand::cr);
    return frame;
}

bool startsWithStartCode(const QByteArray &bytes)
{
    // The lengths are given because the literals contain zero bytes; without them QByteArray would
    // stop at the first and match everything.
    return bytes.startsWith(QByteArray("\0\0\1", 3)) || bytes.startsWith(QByteArray("\0\0\0\1", 4));
}

// The picture frameCount times; one more round past the last frame drains the encoder.
QList<ColourBandStream::Frame> encodeFrames(AVCodecContext *encoder, AVFrame *picture,
                                            int frameCount, QString &error)
{
    QList<ColourBandStream::Frame> frames;
    PacketPointer packet(av_packet_alloc());
    for (int index = 0; index <= frameCount; ++index) {
        picture->pts = index;
        // The null frame of the extra round tells the encoder that no more input comes, so it
        // gives out whatever it still holds.
        const int sent = avcodec_send_frame(encoder, index < frameCount ? picture : nullptr);
        if (sent < 0) {
            error = avError("encoding a frame", sent);
            return {};
        }
        // The loop ends on any non-zero code: more input wanted, end of stream or a real error. An
        // error that loses packets shows in the count check below.
        while (avcodec_receive_packet(encoder, packet.get()) == 0) {
            const auto *data = reinterpret_cast<const char *>(packet->data);
            // The bytes are copied, since the packet is unreferenced and used again for the next
            // one. The time goes from frames to microseconds: at 30 frames per second, pts 1
            // becomes 33333 and pts 2 becomes 66667.
            frames.append({QByteArray(data, packet->size),
                           av_rescale(packet->pts, MicrosecondsPerSecond, encoder->framerate.num),
                           (packet->flags & AV_PKT_FLAG_KEY) != 0});
            av_packet_unref(packet.get());
        }
    }
    // One packet per frame is what callers rely on, so a surplus is an error just as a shortage
    // is.
    if (frames.size() != frameCount) {
        error = QStringLiteral("libx264 gave %1 packets for %2 frames")
                    .arg(frames.size()).arg(frameCount);
        return {};
    }
    return frames;
}

} // namespace

const std::array<ColourBand, ColourBandStream::BandCount> &ColourBandStream::bands()
{
    return Bands;
}

const ColourBand &ColourBandStream::bandAt(int x, int width)
{
    // Columns outside the picture count to the nearest edge band, and the 64-bit product cannot
    // overflow. With a width of 100, column 12 gives 96 / 100 = 0 (white), column 13 gives 104 /
    // 100 = 1 (yellow), and column 100 is held at 99 and gives 7 (black).
    const qint64 index = qint64(qBound(0, x, width - 1)) * BandCount / qMax(width, 1);
    return Bands[static_cast<size_t>(index)];
}

// On failure the object still exists, with the reason in m_error and no frames; callers should ask
// isValid() before using the stream.
ColourBandStream::ColourBandStream(const QSize &size, int frameCount, int framesPerSecond)
    : m_size(size), m_framesPerSecond(framesPerSecond)
{
    // Sides must be even because yuv420p keeps one chroma sample for every two columns and two
    // rows.
    const auto sideFits = [](int side) {
        return side >= 2 && side <= MaximumSide && side % 2 == 0;
    };
    if (!sideFits(size.width()) || !sideFits(size.height()) || frameCount < 1
        || framesPerSecond < 1) {
        m_error = QStringLiteral("no colour-band stream of %1x%2, %3 frames at %4 per second")
                      .arg(size.width()).arg(size.height()).arg(frameCount).arg(framesPerSecond);
        return;
    }
    CodecContext encoder = openEncoder(size, framesPerSecond, m_error);
    // The picture is made only when the encoder opened, so a null picture covers both failures and
    // m_error keeps the first reason.
    FramePointer picture = encoder ? bandPicture(size, m_error) : FramePointer();
    if (!picture)
        return;
    m_config = QByteArray(reinterpret_cast<const char *>(encoder->extradata),
                          encoder->extradata_size);
    // Annex B puts a start code before every NAL unit; extradata in another layout, such as avcC,
    // would not begin with one.
    if (!startsWithStartCode(m_config)) {
        m_error = QStringLiteral("libx264 gave no Annex B parameter sets");
        return;
    }
    m_frames = encodeFrames(encoder.get(), picture.get(), frameCount, m_error);
}

bool ColourBandStream::isValid() const
{
    // Every failure in the constructor leaves a text in m_error, so an empty one means that all
    // frames were encoded.
    return m_error.isEmpty();
}

QString ColourBandStream::error() const
{
    return m_error;
}

QSize ColourBandStream::size() const
{
    return m_size;
}

int ColourBandStream::framesPerSecond() const
{
    return m_framesPerSecond;
}

QByteArray ColourBandStream::config() const
{
    return m_config;
}

QList<ColourBandStream::Frame> ColourBandStream::frames() const
{
    return m_frames;
}

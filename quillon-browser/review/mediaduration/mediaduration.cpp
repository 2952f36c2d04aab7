/*
 * Finds a duration by trying the cheapest source first. Each stage reports "unknown" as 0, which
 * sends the probe on to the next one; the packet pass comes last because it reads the input
 * through to its end. The FFmpeg objects sit in unique_ptrs, so the early returns free them.
 */
#include "review/mediaduration/mediaduration.h"

#include "review/files/reviewlocalpath.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The unit in which libavformat states a container's duration, and the common one for comparing
// packets of streams with different time bases.
constexpr AVRational Microseconds{1, 1000000};

struct InputCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

Input openInput(const QString &path)
{
    AVFormatContext *context = nullptr;
    const QByteArray name = QFileInfo(path).absoluteFilePath().toUtf8();
    if (avformat_open_input(&context, name.constData(), nullptr, nullptr) < 0)
        return {};
    // A failed open leaves nothing to close, so ownership starts here; from now on a failure
    // closes the input through the deleter.
    Input input(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return {};
    return input;
}

qint64 longestStreamMs(const AVFormatContext &context)
{
    qint64 longest = 0;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream *stream = context.streams[i];
        // A stream of unknown duration holds AV_NOPTS_VALUE, which is negative and comes back as
        // 0, so it cannot win.
        longest = std::max(longest, rescaleToMilliseconds(stream->duration, stream->time_base));
    }
    return longest;
}

bool isTimedMedia(const AVStream &stream)
{
    // Subtitle and data streams are left out, so a caption lasting past the end does not stretch
    // the span.
    const AVMediaType type = stream.codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

// The earliest start and latest end of the audio and video packets, in microseconds.
struct PacketSpan
{
    // The limits are swapped so that the first stamp added replaces both.
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    bool counted = false;

    void add(const AVPacket &packet, AVRational timeBase)
    {
        const qint64 stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (stamp == AV_NOPTS_VALUE)
            return;
        const qint64 start = av_rescale_q(stamp, timeBase, Microseconds);
        qint64 end = start;
        if (packet.duration > 0) {
            // The sum is tested before it is made, as signed overflow is undefined; a length that
            // does not fit leaves the packet as a point at its start.
            const qint64 length = av_rescale_q(packet.duration, timeBase, Microseconds);
            if (length > 0 && start <= std::numeric_limits<qint64>::max() - length)
                end = start + length;
        }
        first = std::min(first, start);
        last = std::max(last, end);
        counted = true;
    }

    qint64 milliseconds() const
    {
        if (!counted || last <= first)
            return 0;
        // A negative first start can make the difference overflow.
        if (first < 0 && last > std::numeric_limits<qint64>::max() + first)
            return 0;
        // A first start of -20000 and a last end of 1980000 give 2000 ms.
        return rescaleToMilliseconds(last - first, Microseconds);
    }
};

qint64 packetSpanMs(AVFormatContext *context)
{
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet)
        return 0;
    PacketSpan span;
    while (av_read_frame(context, packet.get()) >= 0) {
        const int index = packet->stream_index;
        // The count is read anew for each packet, since some formats add streams while being read.
        if (index >= 0 && unsigned(index) < context->nb_streams
            && isTimedMedia(*context->streams[index]))
            span.add(*packet, context->streams[index]->time_base);
        av_packet_unref(packet.get());
    }
    return span.milliseconds();
}

} // namespace

qint64 rescaleToMilliseconds(qint64 value, AVRational timeBase)
{
    if (value <= 0 || timeBase.num <= 0 || timeBase.den <= 0)
        return 0;
    // Rounding up keeps a very short duration from turning into the 0 that means unknown: 1 in a
    // base of 1/90000 gives 1 ms, and 90001 gives 1001 ms.
    const qint64 result = av_rescale_q_rnd(
        value, timeBase, AVRational{1, 1000},
        static_cast<AVRounding>(AV_ROUND_UP | AV_ROUND_PASS_MINMAX));
    // FFmpeg reports a result out of range as the lowest 64-bit value, which becomes 0 here.
    return result > 0 ? result : 0;
}

qint64 probeMediaDurationMs(const QString &source)
{
    const QString path = reviewLocalPath(source);
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isReadable())
        return 0;
    const Input input = openInput(path);
    if (!input)
        return 0;
    const qint64 container = rescaleToMilliseconds(input->duration, Microseconds);
    if (container > 0)
        return container;
    const qint64 streams = longestStreamMs(*input);
    return streams > 0 ? streams : packetSpanMs(input.get());
}

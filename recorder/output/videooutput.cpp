/*
 * Encodes canvas images into an MP4 file, or into Matroska with FFV1 if the preferred encoder
 * cannot be opened. openVideo chooses container, encoder and stream, and openFile then creates the
 * file, writes the header and prepares the frame. An image goes through encodeVideoFrame and
 * receivePackets to writeVideoPacket, which holds one packet back until the next one fixes its
 * duration, and then to writePacket, which applies the cut-off of a stop. At the end
 * flushVideoEncoder must run before writeLastVideoPacket, which closes the stream to further
 * packets, and closeOutput comes last because it frees what the others use.
 */
#include "output/videooutput.h"

#include "output/encoderpackets.h"
#include "output/ffmpegerror.h"
#include "session/timeline/recordingclock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <limits>

namespace {

const AVRational millisecond{1, 1000};
// The duration of a packet for which the encoder gives none: 1000 ms over the 24 frames per second
// of configuredContext, cut from 41.67.
constexpr qint64 videoFrameMs = 41;
// In order of preference.
const AVPixelFormat candidateFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12,
                                          AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV444P,
                                          AV_PIX_FMT_BGRA};

// Frames in a hardware format refer to device surfaces, which fillFrame could not fill.
bool isSoftwareFormat(AVPixelFormat format)
{
    const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
    return descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL);
}

// A codec may have no list at all, which gives false here, so chooseSoftwareFormat tests for that
// itself.
bool declares(const AVCodec *codec, AVPixelFormat format)
{
    for (const AVPixelFormat *f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == format)
            return true;
    }
    return false;
}

// A codec without a list gets the first candidate. One that declares none of the candidates gets
// the first software format of its own list, and AV_PIX_FMT_NONE tells the caller to skip the
// encoder.
AVPixelFormat chooseSoftwareFormat(const AVCodec *codec)
{
    for (AVPixelFormat candidate : candidateFormats) {
        if (isSoftwareFormat(candidate) && (!codec->pix_fmts || declares(codec, candidate)))
            return candidate;
    }
    for (const AVPixelFormat *f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (isSoftwareFormat(*f))
            return *f;
    }
    return AV_PIX_FMT_NONE;
}

// Six bits per second for each pixel, kept between 6 and 18 million: 1280x720 gives 5529600 and is
// raised to 6000000, 1920x1080 gives 12441600, and 2560x1440 gives 22118400 and is cut to
// 18000000. The width is widened first so that the product cannot overflow an int.
qint64 bitRateFor(const QSize &canvas)
{
    return qBound(qint64(6000000), qint64(canvas.width()) * canvas.height() * 6, qint64(18000000));
}

} // namespace

// The id catches an encoder whose name does not show its format, and the name still decides when
// codec is null.
bool isForbiddenVideoEncoder(const AVCodec *codec, const QString &name)
{
    if (codec && (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC))
        return true;
    const QString lower = name.toLower();
    for (const char *part : {"h264", "h265", "hevc", "openh264", "x264", "x265"}) {
        if (lower.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

VideoOutput::VideoOutput(const RecordingClock &clock, const QSize &canvas)
    : m_clock(clock), m_canvas(canvas), m_preferred{QStringLiteral("mpeg4")},
      m_lastBufferedDts(AV_NOPTS_VALUE)
{
}

// A packet still held back is freed here without being written, so writeLastVideoPacket has to
// come earlier if it is to reach the file.
VideoOutput::~VideoOutput()
{
    closeOutput();
    av_packet_free(&m_pending);
}

// Creates no video file yet. The fallback may replace both container and path, so the stream is
// added only after an encoder has been opened.
bool VideoOutput::openVideo(const QString &path)
{
    m_path = path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int allocated = avformat_alloc_output_context2(&m_container, nullptr, "mp4",
                                                         nullptr);
    if (allocated < 0 || !m_container) {
        qCritical() << "Unable to allocate FFmpeg output context:" << ffmpegErrorText(allocated);
        return false;
    }
    if (!openPreferredEncoder() && !openFallbackEncoder())
        return false;
    return openStream();
}

// Needs the stream made by openVideo. Stops at the first step that fails and leaves the cleaning
// up to closeOutput.
bool VideoOutput::openFile()
{
    if (!m_stream || !openFileAndHeader() || !prepareFrame())
        return false;
    qDebug() << "FFmpeg recorder using video encoder" << m_encoderName << "output" << m_path
             << "container" << m_container->oformat->name << "pixel format"
             << av_get_pix_fmt_name(m_codec->pix_fmt) << "B frames" << m_codec->has_b_frames
             << "continuous video packet durations" << true << "bitrate"
             << qint64(m_codec->bit_rate);
    return true;
}

// The caller owns the result. m_container must exist already, as its format decides on the global
// header.
AVCodecContext *VideoOutput::configuredContext(const AVCodec *codec, int pixelFormat) const
{
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->width = m_canvas.width();
    context->height = m_canvas.height();
    // With a time base of one millisecond, the recording time serves as pts without conversion.
    context->time_base = millisecond;
    context->framerate = AVRational{24, 1};
    context->gop_size = 24;
    // Without B frames packets leave in display order, so dts rises along with pts, as
    // writeVideoPacket demands.
    context->max_b_frames = 0;
    context->pix_fmt = AVPixelFormat(pixelFormat);
    // Such containers keep the codec's setup data in their header and not in the packets. The flag
    // must be set before the encoder is opened.
    if (m_container->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return context;
}

bool VideoOutput::openPreferredEncoder()
{
    for (const QString &name : m_preferred) {
        const AVCodec *codec = avcodec_find_encoder_by_name(name.toUtf8().constData());
        if (!codec)
            continue;
        if (isForbiddenVideoEncoder(codec, name)) {
            qWarning() << "Skipping forbidden video encoder" << name;
            continue;
        }
        const AVPixelFormat format = chooseSoftwareFormat(codec);
        if (format == AV_PIX_FMT_NONE) {
            qWarning() << "Skipping video encoder with no software input format:" << name;
            continue;
        }
        AVCodecContext *context = configuredContext(codec, format);
        if (!context) {
            qWarning() << "Unable to allocate codec context for" << name;
            continue;
        }
        // Leaves one core to the rest of the recorder: 8 cores give 7 threads. The lower limit
        // matters, because 0 would let FFmpeg choose the number.
        context->thread_count = qMax(1, QThread::idealThreadCount() - 1);
        context->bit_rate = bitRateFor(m_canvas);
        context->rc_max_rate = context->bit_rate * 2;
        context->rc_buffer_size = int(qMin<qint64>(context->bit_rate * 4,
                                                   std::numeric_limits<int>::max()));
        // The rate control takes its frames per second from the time base
        // over the ticks per frame; with 1 ms ticks it would give each
        // frame a 1000th of the bit rate and encode it again and again.
        context->ticks_per_frame = int(videoFrameMs);
        const int opened = avcodec_open2(context, codec, nullptr);
        if (opened < 0) {
            qWarning() << "Unable to open video encoder" << name << ":" << ffmpegErrorText(opened);
            avcodec_free_context(&context);
            continue;
        }
        // Can be tested only now, since the encoder sets this value while it is being opened.
        if (context->has_b_frames != 0) {
            qWarning() << "Skipping recorder encoder with reordered B frames" << name;
            avcodec_free_context(&context);
            continue;
        }
        // Ownership passes to the member only on success. The failed attempts above free their
        // context and move on to the next name.
        m_codec = context;
        m_encoderName = QString::fromUtf8(codec->name);
        return true;
    }
    return false;
}

bool VideoOutput::openFallbackEncoder()
{
    // The MP4 context cannot be turned into a Matroska one, so it is replaced. Only the last
    // suffix changes: take.1.mp4 becomes take.1.mkv.
    avformat_free_context(m_container);
    m_container = nullptr;
    const QFileInfo info(m_path);
    m_path = info.dir().filePath(info.completeBaseName() + QStringLiteral(".mkv"));
    const int allocated = avformat_alloc_output_context2(&m_container, nullptr, "matroska",
                                                         nullptr);
    if (allocated < 0 || !m_container) {
        qCritical() << "Unable to allocate FFmpeg fallback output context:"
                    << ffmpegErrorText(allocated);
        return false;
    }
    const AVCodec *codec = avcodec_find_encoder_by_name("ffv1");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!codec) {
        qCritical() << "No preferred video encoder opened, and FFmpeg FFV1 fallback is unavailable.";
        return false;
    }
    // BGRA is the layout of the captured image, so fillFrame copies rows without conversion and
    // the lossless codec keeps the pixels exactly. If a later step fails, the context stays in
    // m_codec until closeOutput frees it.
    m_codec = configuredContext(codec, AV_PIX_FMT_BGRA);
    if (!m_codec) {
        qCritical() << "Unable to allocate FFmpeg fallback codec context.";
        return false;
    }
    m_codec->thread_count = 0;
    AVDictionary *options = nullptr;
    // Adds a checksum to the slices, by which a decoder can notice damage.
    av_dict_set(&options, "slicecrc", "1", 0);
    const int opened = avcodec_open2(m_codec, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it has to be freed
    // after success and failure alike.
    av_dict_free(&options);
    if (opened < 0) {
        qCritical() << "Unable to open FFmpeg FFV1 fallback encoder:" << ffmpegErrorText(opened);
        return false;
    }
    m_encoderName = QString::fromUtf8(codec->name);
    qWarning() << "Recording with FFV1 fallback because no preferred video encoder was opened.";
    return true;
}

// Runs after the encoder is opened, as the setup data copied into the stream exists only from then
// on.
bool VideoOutput::openStream()
{
    m_stream = avformat_new_stream(m_container, nullptr);
    if (!m_stream) {
        qCritical() << "Unable to create FFmpeg video stream.";
        return false;
    }
    // Just a proposal: avformat_write_header may choose another time base. Later code therefore
    // converts to m_stream->time_base and does not assume milliseconds.
    m_stream->time_base = m_codec->time_base;
    const int copied = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (copied < 0) {
        qCritical() << "Unable to copy FFmpeg codec parameters:" << ffmpegErrorText(copied);
        return false;
    }
    return true;
}

bool VideoOutput::openFileAndHeader()
{
    if (!(m_container->oformat->flags & AVFMT_NOFILE)) {
        const QByteArray native = QDir::toNativeSeparators(m_path).toUtf8();
        const int opened = avio_open(&m_container->pb, native.constData(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            qCritical() << "Unable to open video output file" << m_path << ":"
                        << ffmpegErrorText(opened);
            return false;
        }
    }
    AVDictionary *options = nullptr;
    if (QString::fromUtf8(m_container->oformat->name).contains(QLatin1String("mp4"),
                                                                Qt::CaseInsensitive)) {
        // Writes the MP4 as fragments behind an empty index, so the finished fragments stay
        // readable even if the trailer is missing. A plain MP4 gets its index only at the end. The
        // fragment duration is in microseconds, here one second.
        av_dict_set(&options, "movflags", "+empty_moov+default_base_moof+frag_keyframe", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
    }
    const int written = avformat_write_header(m_container, &options);
    av_dict_free(&options);
    if (written < 0) {
        qCritical() << "Unable to write FFmpeg output header:" << ffmpegErrorText(written);
        return false;
    }
    // Tells closeOutput that a trailer may be written, which FFmpeg allows only after a header.
    m_headerWritten = true;
    return true;
}

bool VideoOutput::prepareFrame()
{
    m_frame = av_frame_alloc();
    if (!m_frame) {
        qCritical() << "Unable to allocate FFmpeg video frame.";
        return false;
    }
    m_frame->format = m_codec->pix_fmt;
    m_frame->width = m_codec->width;
    m_frame->height = m_codec->height;
    const int allocated = av_frame_get_buffer(m_frame, 32);
    if (allocated < 0) {
        qCritical() << "Unable to allocate FFmpeg video frame buffer:"
                    << ffmpegErrorText(allocated);
        return false;
    }
    // fillFrame makes the same test and copies directly in this case, so no converter is needed.
    if (m_codec->pix_fmt == AV_PIX_FMT_BGRA)
        return true;
    // Source and target have the same size, so only the pixel format is converted.
    m_converter = sws_getContext(m_canvas.width(), m_canvas.height(), AV_PIX_FMT_BGRA,
                                 m_canvas.width(), m_canvas.height(), m_codec->pix_fmt,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_converter) {
        qCritical() << "Unable to create FFmpeg pixel conversion context.";
        return false;
    }
    return true;
}

bool VideoOutput::encodeVideoFrame(const QImage &image, qint64 ptsMs)
{
    if (!m_codec || !m_container || !m_frame)
        return false;
    const bool stopped = m_clock.stopRequested();
    // Times must rise strictly: after a frame at 80 ms, another at 80 or 79 is refused. Once a
    // stop is requested, a frame at or past the clock's elapsed time is refused as well.
    if (image.isNull() || ptsMs < 0 || ptsMs <= m_lastSubmittedPts
        || (stopped && ptsMs >= m_clock.elapsedMs())) {
        qWarning() << "Rejecting invalid recorder video frame" << "pts ms" << ptsMs
                   << "previous pts ms" << m_lastSubmittedPts << "null image" << image.isNull();
        return false;
    }
    if (!fillFrame(image))
        return false;
    m_frame->pts = ptsMs;
    const int sent = avcodec_send_frame(m_codec, m_frame);
    if (sent < 0) {
        qCritical() << "Unable to send FFmpeg video frame:" << ffmpegErrorText(sent) << "encoder"
                    << m_encoderName << "pts ms" << ptsMs << "previous submitted pts ms"
                    << m_lastSubmittedPts << "stop requested" << stopped;
        return false;
    }
    // Set only after the encoder took the frame, so a time whose frame was refused can be
    // submitted again.
    m_lastSubmittedPts = ptsMs;
    return receivePackets(false);
}

bool VideoOutput::fillFrame(const QImage &source)
{
    // This format keeps a pixel as a native 32-bit word, which on a little-endian machine lies in
    // memory as B, G, R, A, the order that both the copy and the converter expect.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Nothing here scales: the row copy and the converter both count on the canvas size and would
    // read past a smaller image.
    if (image.size() != m_canvas) {
        qWarning() << "Skipping frame with unexpected size" << image.size();
        return false;
    }
    // The encoder may still hold a reference to the buffer of the previous frame. In that case
    // this call provides a new one, so the picture in the queue is not overwritten.
    const int writable = av_frame_make_writable(m_frame);
    if (writable < 0) {
        qCritical() << "FFmpeg frame is not writable:" << ffmpegErrorText(writable);
        return false;
    }
    if (m_codec->pix_fmt == AV_PIX_FMT_BGRA) {
        const int rowBytes = m_canvas.width() * 4;
        // Copied row by row because FFmpeg may pad its rows, so linesize can be larger than the
        // width times 4.
        for (int y = 0; y < m_canvas.height(); ++y)
            memcpy(m_frame->data[0] + y * m_frame->linesize[0], image.constScanLine(y),
                   size_t(rowBytes));
        return true;
    }
    if (!m_converter) {
        qCritical() << "FFmpeg pixel conversion context is unavailable.";
        return false;
    }
    const uint8_t *planes[1] = {image.constBits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(m_converter, planes, strides, 0, m_canvas.height(), m_frame->data,
              m_frame->linesize);
    return true;
}

bool VideoOutput::receivePackets(bool flushing)
{
    int receiveError = 0;
    const bool ok = drainEncoderPackets(
        m_codec,
        [this](AVPacket *packet) {
            packet->stream_index = m_stream->index;
            // From milliseconds to the ticks of the stream: at 16000 ticks per second, 41 ms
            // become 656. The lower limit of 1 below keeps a coarse time base from rounding the
            // duration to 0.
            av_packet_rescale_ts(packet, millisecond, m_stream->time_base);
            if (packet->duration <= 0)
                packet->duration = qMax<int64_t>(
                    1, av_rescale_q(videoFrameMs, millisecond, m_stream->time_base));
            return writeVideoPacket(packet);
        },
        &receiveError);
    // Only receive errors are logged here, since a failed write has been logged where it happened.
    if (receiveError < 0)
        qCritical() << (flushing ? "Unable to receive flushed FFmpeg packet:"
                                 : "Unable to receive FFmpeg packet:")
                    << ffmpegErrorText(receiveError);
    return ok;
}

void VideoOutput::logRejectedPacket(const AVPacket *packet) const
{
    qWarning() << "Unable to buffer/write recorder video packet" << "pts"
               << (packet ? qint64(packet->pts) : qint64(AV_NOPTS_VALUE)) << "dts"
               << (packet ? qint64(packet->dts) : qint64(AV_NOPTS_VALUE));
}

// Holds the newest packet back and writes the one before it, whose duration becomes the distance
// to the new dts: held at 0 and followed by 656, it lasts 656 ticks. The video therefore has no
// gaps, however irregular the ticks of the capture are.
bool VideoOutput::writeVideoPacket(AVPacket *packet)
{
    // The dts must rise strictly over the packets taken so far, and none is taken after
    // writeLastVideoPacket.
    const bool refused = m_videoClosed || !packet || packet->pts == AV_NOPTS_VALUE
                         || packet->dts == AV_NOPTS_VALUE
                         || (m_lastBufferedDts != AV_NOPTS_VALUE
                             && m_lastBufferedDts >= packet->dts);
    if (refused) {
        logRejectedPacket(packet);
        return false;
    }
    bool ok = true;
    if (m_pending) {
        // Tests before subtracting whether the distance fits into 64 bits: with a held dts of -5,
        // the new one may be at most the maximum less 5.
        if (m_pending->dts >= packet->dts
            || (m_pending->dts < 0
                && packet->dts > std::numeric_limits<int64_t>::max() + m_pending->dts)) {
            logRejectedPacket(packet);
            return false;
        }
        m_pending->duration = packet->dts - m_pending->dts;
    }
    // The caller releases its packet after the callback, so the one held back needs its own
    // reference. It is made before the held packet is written, so a failure here leaves that
    // packet in place.
    AVPacket *copy = av_packet_clone(packet);
    if (!copy) {
        logRejectedPacket(packet);
        return false;
    }
    if (m_pending) {
        ok = writePacket(m_pending, m_stream);
        av_packet_free(&m_pending);
        if (!ok)
            logRejectedPacket(packet);
    }
    // Takes the place of the old packet even if writing that one failed. The failure is still
    // returned.
    m_pending = copy;
    m_lastBufferedDts = copy->dts;
    return ok;
}

// After a stop request the clock's elapsed time is the cut-off. A packet that starts there or
// later is dropped, which counts as success, and one that reaches across is shortened: with a
// cut-off of 1000, a packet at 980 lasting 41 keeps 20.
bool VideoOutput::writePacket(AVPacket *packet, AVStream *stream)
{
    const std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_clock.stopRequested()) {
        // Rounded up, so a part of a tick before the cut-off still counts as recorded time.
        const int64_t cutoff = av_rescale_q_rnd(
            m_clock.elapsedMs(), millisecond, stream->time_base,
            AVRounding(AV_ROUND_UP | AV_ROUND_PASS_MINMAX));
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (time == AV_NOPTS_VALUE) {
            qWarning() << "Rejecting recorder packet without a timestamp" << "stream"
                       << stream->index;
            return false;
        }
        if (time >= cutoff)
            return true;
        packet->duration = qMin<int64_t>(packet->duration, cutoff - time);
        if (packet->duration <= 0)
            return true;
    }
    // Takes over the packet's reference and leaves the packet blank, so the caller afterwards
    // frees only the empty shell.
    const int written = av_interleaved_write_frame(m_container, packet);
    // Pushes the bytes out after each write, so that an I/O error shows up here and not with some
    // later packet.
    if (m_container->pb)
        avio_flush(m_container->pb);
    // A failed write to the file can be recorded only in the I/O context while the muxer reports
    // success, so both are tested.
    const int ioError = m_container->pb ? m_container->pb->error : 0;
    if (written < 0 || ioError < 0) {
        qCritical() << "Unable to write recorder packet" << "stream" << stream->index << "error"
                    << ffmpegErrorText(written < 0 ? written : ioError);
        return false;
    }
    return true;
}

// The null frame makes the encoder hand out what it still holds. AVERROR_EOF means that it was
// told so before, so a repeated call is no error, and neither is one with nothing open.
bool VideoOutput::flushVideoEncoder()
{
    if (!m_codec || !m_container)
        return true;
    const int sent = avcodec_send_frame(m_codec, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) {
        qCritical() << "Unable to flush FFmpeg encoder:" << ffmpegErrorText(sent);
        return false;
    }
    return receivePackets(true);
}

// The last packet has no successor to give it a duration, so it lasts until the cut-off: at 960 ms
// with a cut-off of 1000 ms it gets 40 ms. A repeated call writes nothing and returns the first
// result.
bool VideoOutput::writeLastVideoPacket(qint64 cutoffMs)
{
    if (m_videoClosed)
        return m_lastPacketResult;
    m_videoClosed = true;
    if (!m_stream || cutoffMs < 0) {
        // With no stream or a negative cut-off nothing can be written, which is a success only if
        // no packet was waiting and the cut-off is valid.
        m_lastPacketResult = !m_pending && cutoffMs >= 0;
        av_packet_free(&m_pending);
        return m_lastPacketResult;
    }
    const int64_t cutoff = av_rescale_q_rnd(cutoffMs, millisecond, m_stream->time_base,
                                            AVRounding(AV_ROUND_UP | AV_ROUND_PASS_MINMAX));
    // A packet at or past the cut-off is dropped. The second condition keeps the subtraction below
    // from overflowing when pts is negative, as in writeVideoPacket.
    if (m_pending && m_pending->pts < cutoff
        && !(m_pending->pts < 0
             && cutoff > std::numeric_limits<int64_t>::max() + m_pending->pts)) {
        m_pending->duration = cutoff - m_pending->pts;
        m_lastPacketResult = writePacket(m_pending, m_stream);
    }
    av_packet_free(&m_pending);
    return m_lastPacketResult;
}

// May be called again, as the destructor does: the pointers are null by then, and the second call
// does nothing and returns true.
bool VideoOutput::closeOutput()
{
    bool ok = true;
    sws_freeContext(m_converter);
    m_converter = nullptr;
    if (m_container) {
        if (m_headerWritten) {
            // Must come before the file is closed, because the trailer is written through the same
            // I/O context. The file is closed even if the trailer fails.
            const int trailer = av_write_trailer(m_container);
            if (trailer < 0) {
                qWarning() << "Unable to write FFmpeg output trailer:" << ffmpegErrorText(trailer);
                ok = false;
            }
        }
        if (!(m_container->oformat->flags & AVFMT_NOFILE) && m_container->pb) {
            const int closed = avio_closep(&m_container->pb);
            if (closed < 0) {
                qWarning() << "Unable to close FFmpeg output:" << ffmpegErrorText(closed);
                ok = false;
            }
        }
    }
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
    // Frees the streams with the container, so m_stream must be cleared as well.
    avformat_free_context(m_container);
    m_container = nullptr;
    m_stream = nullptr;
    m_headerWritten = false;
    return ok;
}

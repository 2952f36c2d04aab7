#include "mirroringkit/decoder.h"

#include <QDebug>

#include <cstring>

namespace qsc {

namespace {

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

bool isYuv420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

} // namespace

bool Decoder::open()
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) {
        m_error = QStringLiteral("libavcodec has no H.264 decoder");
        return false;
    }
    m_context.reset(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_context || !m_frame || !m_packet) {
        m_error = QStringLiteral("out of memory");
        return false;
    }
    const int opened = avcodec_open2(m_context.get(), codec, nullptr);
    return opened >= 0 || fail(QStringLiteral("could not open the H.264 decoder"), opened);
}

bool Decoder::decode(const VideoPacket &packet, const FrameSink &sink)
{
    if (packet.config) {
        m_config += packet.data;
        return true;
    }
    const QByteArray data = std::exchange(m_config, {}) + packet.data;
    const int made = av_new_packet(m_packet.get(), int(data.size()));
    if (made < 0)
        return fail(QStringLiteral("could not allocate a packet"), made);
    std::memcpy(m_packet->data, data.constData(), size_t(data.size()));
    m_packet->pts = packet.pts;
    m_packet->dts = packet.pts;
    if (packet.keyFrame)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(m_context.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return fail(QStringLiteral("could not decode a packet"), sent);
    return receiveFrames(sink);
}

QString Decoder::error() const
{
    return m_error;
}

bool Decoder::receiveFrames(const FrameSink &sink)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_context.get(), m_frame.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return true;
        if (received < 0)
            return fail(QStringLiteral("could not receive a frame"), received);
        if (isYuv420(m_frame->format))
            sink(m_frame.get());
        else if (!std::exchange(m_formatWarned, true))
            qWarning() << "Decoder: frames of pixel format" << m_frame->format
                       << "are not YUV 4:2:0, not shown";
        av_frame_unref(m_frame.get());
    }
}

bool Decoder::fail(const QString &what, int code)
{
    m_error = what + QStringLiteral(": ") + errorText(code);
    return false;
}

} // namespace qsc

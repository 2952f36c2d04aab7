#pragma once

#include "mirroringkit/ffmpegpointers.h"
#include "mirroringkit/videopacket.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace qsc {

// Decodes the device's H.264 packets with libavcodec into YUV 4:2:0 frames.
// Used on one thread at a time.
class Decoder
{
public:
    using FrameSink = std::function<void(AVFrame *frame)>;

    bool open();
    // Each finished frame goes to the sink, valid during the call. False when
    // the packet could not be decoded (error() says why); the next may be.
    bool decode(const VideoPacket &packet, const FrameSink &sink);

    QString error() const;

private:
    bool receiveFrames(const FrameSink &sink);
    bool fail(const QString &what, int code);

    CodecContextPointer m_context;
    FramePointer m_frame;
    PacketPointer m_packet;
    // The parameter sets go to the decoder in front of the next frame.
    QByteArray m_config;
    bool m_formatWarned = false;
    QString m_error;
};

} // namespace qsc

/*
 * Empties the encoder through one reused packet, with "again" and the end of the stream both
 * ending the loop as success.
 */
#include "output/encoderpackets.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

bool drainEncoderPackets(AVCodecContext *codec, const std::function<bool(AVPacket *)> &write,
                         int *receiveError)
{
    *receiveError = 0;
    AVPacket *packet = av_packet_alloc();
    bool ok = packet != nullptr;
    while (ok) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            break;
        if (received < 0) {
            *receiveError = received;
            ok = false;
            break;
        }
        ok = write(packet);
        // Releases the data right after the callback, so a callback that keeps the packet needs a
        // reference of its own.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok;
}

/*
 * Fetches FFmpeg's message into a fixed buffer, cut after 63 bytes.
 */
#include "output/ffmpegerror.h"

extern "C" {
#include <libavutil/error.h>
}

QString ffmpegErrorText(int error)
{
    char text[64] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

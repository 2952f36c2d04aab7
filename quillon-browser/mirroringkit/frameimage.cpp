#include "mirroringkit/frameimage.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace qsc {

namespace {

// swscale writes each row in blocks of pixels and so past the end of a row
// whose width is no multiple of the block: the rows are made this much longer.
constexpr int RowBlockPixels = 64;

struct ScaleContextDeleter
{
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};

int colourMatrix(const AVFrame &frame)
{
    switch (frame.colorspace) {
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    default:
        return SWS_CS_ITU709;
    }
}

} // namespace

QImage FrameImage::toRgb32(const AVFrame &frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return {};
    // QImage's RGB32 is FFmpeg's RGB32: one native-endian 0xffRRGGBB word.
    const std::unique_ptr<SwsContext, ScaleContextDeleter> context(
        sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                       frame.height, AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr));
    const int paddedWidth = (frame.width + RowBlockPixels - 1) / RowBlockPixels * RowBlockPixels;
    QImage image(paddedWidth, frame.height, QImage::Format_RGB32);
    if (!context || image.isNull())
        return {};
    const bool fullRange =
        frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P;
    const int *coefficients = sws_getCoefficients(colourMatrix(frame));
    sws_setColorspaceDetails(context.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    uint8_t *const destination[] = {image.bits(), nullptr, nullptr, nullptr};
    const int destinationStride[] = {int(image.bytesPerLine()), 0, 0, 0};
    const int rows = sws_scale(context.get(), frame.data, frame.linesize, 0, frame.height,
                               destination, destinationStride);
    return rows == frame.height ? image.copy(0, 0, frame.width, frame.height) : QImage();
}

} // namespace qsc

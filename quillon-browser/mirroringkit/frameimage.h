#pragma once

#include <QImage>

struct AVFrame;

namespace qsc {

// Pictures of decoded frames.
class FrameImage
{
public:
    // The YUV 4:2:0 frame as 32-bit RGB, by the frame's colour matrix (BT.709
    // when it names none, as the screen item draws it); null on failure.
    static QImage toRgb32(const AVFrame &frame);
};

} // namespace qsc

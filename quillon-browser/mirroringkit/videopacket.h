#pragma once

#include <QByteArray>
#include <QMetaType>

namespace qsc {

// One packet of the device's video stream, its bytes as the device sent them.
struct VideoPacket
{
    QByteArray data;
    // Microseconds of the device's clock; meaningless for a config packet.
    qint64 pts = 0;
    // The codec's parameter sets (SPS/PPS), not a frame.
    bool config = false;
    bool keyFrame = false;
};

} // namespace qsc

Q_DECLARE_METATYPE(qsc::VideoPacket)

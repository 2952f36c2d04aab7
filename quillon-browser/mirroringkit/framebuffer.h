#pragma once

#include "mirroringkit/ffmpegpointers.h"

#include <QMutex>

namespace qsc {

// Hands the newest decoded frame from the decoding thread to the GUI thread;
// a frame not taken before the next one is dropped, so the GUI never lags.
class FrameBuffer
{
public:
    FrameBuffer();

    // Decoding thread: keeps a reference to the frame as the newest. True when
    // no frame was waiting, so the taker has to be told.
    bool offer(const AVFrame *frame);
    // GUI thread: moves the newest frame into the target; false when none waits.
    bool take(AVFrame *target);

private:
    QMutex m_mutex;
    FramePointer m_pending; // guarded by m_mutex
    bool m_waiting = false; // guarded by m_mutex
};

} // namespace qsc

#pragma once

#include "session/timeline/capturedframe.h"

// The last frame of a window target, repeated (marked held) while the window
// is minimised and after its restore until it has been painted afresh, so the
// timeline and the sound go on with the picture it showed last.
class FrameHold
{
public:
    // The minimised check's outcome for this tick; logs each change once.
    void setMinimised(bool minimised);
    bool isHolding() const { return m_holding; }

    // The frame to hand on: the held last frame while holding or awaiting a
    // fresh one (an empty one when none was kept), else the frame, kept.
    CapturedFrame apply(const CapturedFrame &frame, bool fresh);

private:
    bool m_holding = false;
    bool m_awaitingFresh = false;
    CapturedFrame m_last;
};

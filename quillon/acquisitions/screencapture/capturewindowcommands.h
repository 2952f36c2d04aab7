#pragma once

#include "screencapture/x11desktop.h"

// Requests to the window manager about a capture target's window, sent as the
// EWMH (and ICCCM) client messages a pager sends; the manager carries them out
// in its own time. Each answers false when the request could not be sent (no
// X11 desktop, or no such window).
class CaptureWindowCommands
{
public:
    bool minimize(quint64 window);
    // Brings a minimised window back, which is how a window manager restores
    // one: by activating it.
    bool restore(quint64 window);
    bool activate(quint64 window);
    bool maximize(quint64 window);

private:
    X11Desktop m_desktop;
};

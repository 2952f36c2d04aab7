#pragma once

#include "capture/framehold.h"
#include "capture/x11rootcapture.h"
#include "capture/x11windowcapture.h"
#include "screencapture/screencapturesettings.h"
#include "screencapture/x11desktop.h"
#include "session/timeline/capturedframe.h"

#include <memory>

class CaptureDiagnostics;

// What one tick of the recording captures. With a capture mode (the settings
// road): the monitor or region read from the root, or the window's own
// pixels (Composite, also when covered), held while the window is minimised;
// an unknown monitor, a region past it or another process's window give empty
// frames. Without one (the window-argument road): the command line's window,
// from its own pixels while Composite works, else read from the root over its
// rectangle, else read from the window itself, each tick told to the
// diagnostics.
class FrameSource
{
public:
    FrameSource(const ScreenCaptureSettings &settings, quint64 window,
                CaptureDiagnostics &diagnostics);

    CapturedFrame captureFrame();

private:
    CapturedFrame settingsFrame();
    CapturedFrame windowArgumentFrame();
    QImage readWindowArgument(const QRect &rect, QString *backend, bool *fresh);
    bool isTargetAvailable() const;
    QImage readWindow(quint32 window, bool *fresh);
    CapturedFrame empty();

    ScreenCaptureSettings m_settings;
    quint64 m_window = 0;
    CaptureDiagnostics &m_diagnostics;
    X11Desktop m_desktop;
    X11RootCapture m_root;
    std::unique_ptr<X11WindowCapture> m_windowCapture;
    FrameHold m_hold;
};

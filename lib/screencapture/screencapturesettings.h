#pragma once

#include "norvalib_global.h"

#include <QProcessEnvironment>
#include <QRect>
#include <QRectF>
#include <QString>

class X11Desktop;

// The screen-capture target the case manager chose, read from the five
// NORVA_SCREEN_CAPTURE_* variables: a monitor ("screen"), a rectangle of a
// monitor ("region") or a top-level window of a process ("window"). Each
// geometric answer asks the display afresh; nothing is cached.
//
// On X11, shared with the case manager and the recorder: in "screen" and
// "region" mode `target` is the RandR output id (XID) of the monitor, whose
// rectangle is that of the RandR monitor showing the output; in "window" mode
// it is the X11 id of the client window (as in _NET_CLIENT_LIST). The window's
// process is the X client's as the server knows it (X-Resource), _NET_WM_PID
// only when the server cannot tell. A window is minimised when its WM_STATE
// is Iconic or its _NET_WM_STATE holds _NET_WM_STATE_HIDDEN. `screenIndex`
// finds the Qt screen by name (on xcb QScreen::name() is the RandR monitor's
// name, the output's own name for the monitors the server makes), else by the
// position of its top-left corner; there is none unless Qt runs on that X11
// display. In a Wayland session nothing is found.
class NORVALIB_EXPORT ScreenCaptureSettings
{
public:
    static ScreenCaptureSettings fromEnvironment(const QProcessEnvironment &environment);
    // Removes the five variables.
    static void clearEnvironment(QProcessEnvironment &environment);
    // Replaces the five variables by these settings; with no mode, removes them.
    void applyToEnvironment(QProcessEnvironment &environment) const;

    bool isValid() const;
    // The monitor's or window's current rectangle on the desktop, in pixels.
    QRect targetRect() const;
    // The recorded desktop rectangle, in pixels; null when none.
    QRect captureRect() const;
    // The same on a desktop connection the caller keeps (one per frame would be dear).
    QRect captureRectOn(const X11Desktop &desktop) const;
    // The index in QGuiApplication::screens() of the target monitor; -1 for none.
    int screenIndex() const;
    // The recorded area in that screen's logical coordinates.
    QRectF logicalRegion() const;
    // In "window" mode with valid settings: the target window still exists and
    // belongs to `processId`, minimised or not.
    bool isTargetWindowPresent() const;

    QString mode;
    quint64 target = 0;
    quint32 processId = 0;
    QRect region;
    QString windowTitle;

private:
    QRect targetRectOn(const X11Desktop &desktop) const;
    int screenIndexOn(const X11Desktop &desktop) const;
};

// "screen" and "region", case-sensitively.
NORVALIB_EXPORT bool isMonitorCaptureMode(const QString &mode);

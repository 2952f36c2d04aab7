#pragma once

#include <QProcessEnvironment>
#include <QRect>
#include <QRectF>
#include <QString>

// The screen-capture target the case manager chose, read from the five
// NORVA_SCREEN_CAPTURE_* variables: a monitor ("screen"), a rectangle of a
// monitor ("region") or a top-level window of a process ("window"). On X11 a
// monitor target names a RandR output, a window target an X11 window id. Each
// geometric answer asks the display afresh; nothing is cached.
class ScreenCaptureSettings
{
public:
    static ScreenCaptureSettings fromEnvironment(const QProcessEnvironment &environment);

    bool isValid() const;
    // The monitor's or window's current rectangle on the desktop, in pixels.
    QRect targetRect() const;
    // The recorded desktop rectangle, in pixels; null when none.
    QRect captureRect() const;
    // The index in QGuiApplication::screens() of the target monitor; -1 for none.
    int screenIndex() const;
    // The recorded area in that screen's logical coordinates.
    QRectF logicalRegion() const;

    QString mode;
    quint64 target = 0;
    quint32 processId = 0;
    QRect region;
    QString windowTitle;
};

// "screen" and "region", case-sensitively.
bool isMonitorCaptureMode(const QString &mode);

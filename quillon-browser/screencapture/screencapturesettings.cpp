/*
 * Answers as for no capture target: the settings are never valid, their rectangles are null and no
 * mode counts as a monitor.
 */
#include "screencapture/screencapturesettings.h"

ScreenCaptureSettings ScreenCaptureSettings::fromEnvironment(const QProcessEnvironment &)
{
    return {};
}

bool ScreenCaptureSettings::isValid() const
{
    return false;
}

QRect ScreenCaptureSettings::targetRect() const
{
    return {};
}

QRect ScreenCaptureSettings::captureRect() const
{
    return {};
}

int ScreenCaptureSettings::screenIndex() const
{
    // Not 0, which would be the first screen.
    return -1;
}

QRectF ScreenCaptureSettings::logicalRegion() const
{
    return {};
}

bool isMonitorCaptureMode(const QString &)
{
    return false;
}

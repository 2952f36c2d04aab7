#include "controller/quillon.h"

bool Quillon::screenCaptureAvailable()
{
    return false;
}

QString Quillon::screenCaptureTitle()
{
    return {};
}

QRectF Quillon::screenRecordingRegion()
{
    return {};
}

QRectF Quillon::screenScreenshotRegion()
{
    return {};
}

QSize Quillon::screenRecordingRegionPixelSize()
{
    return {};
}

int Quillon::screenRecordingRegionScreen()
{
    return -1;
}

bool Quillon::excludeCaptureWindow(QVariant)
{
    return false;
}

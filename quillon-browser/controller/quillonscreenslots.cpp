// The screen-capture target's slots: its object reads it afresh at each call.
#include "controller/quillon.h"
#include "controller/screen/screencapturetarget.h"

// Forwards the screen-capture questions of the user interface to one target object and returns its
// answers unchanged, caching nothing here.
bool Quillon::screenCaptureAvailable()
{
    return m_screenCaptureTarget->available();
}

QString Quillon::screenCaptureTitle()
{
    return m_screenCaptureTarget->title();
}

QRectF Quillon::screenRecordingRegion()
{
    return m_screenCaptureTarget->recordingRegion();
}

QRectF Quillon::screenScreenshotRegion()
{
    return m_screenCaptureTarget->screenshotRegion();
}

QSize Quillon::screenRecordingRegionPixelSize()
{
    return m_screenCaptureTarget->recordingRegionPixelSize();
}

int Quillon::screenRecordingRegionScreen()
{
    return m_screenCaptureTarget->recordingRegionScreen();
}

bool Quillon::excludeCaptureWindow(QVariant window)
{
    // QML hands the window over inside a QVariant; a value that holds no object reaches the target
    // as a null pointer.
    return m_screenCaptureTarget->excludeWindow(qvariant_cast<QObject *>(window));
}

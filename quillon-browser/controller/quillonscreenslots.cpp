// What the screen acquisition panel asks of its target, read afresh from the
// case manager's variables at every call, and the capture exclusion of the
// browser's own windows.
#include "controller/quillon.h"

#include "capture/screentarget/screencapturesettings.h"

#include <QDebug>
#include <QProcessEnvironment>
#include <QWindow>

namespace {

ScreenCaptureSettings currentTarget()
{
    return ScreenCaptureSettings::fromEnvironment(QProcessEnvironment::systemEnvironment());
}

} // namespace

bool Quillon::screenCaptureAvailable()
{
    const ScreenCaptureSettings target = currentTarget();
    if (!target.isValid())
        return false;
    if (isMonitorCaptureMode(target.mode))
        return !target.captureRect().isEmpty();
    // A minimised window counts: it is still the target.
    return target.isTargetWindowPresent();
}

QString Quillon::screenCaptureTitle()
{
    return currentTarget().windowTitle;
}

QRectF Quillon::screenRecordingRegion()
{
    const ScreenCaptureSettings target = currentTarget();
    return target.mode == QLatin1String("region") ? target.logicalRegion() : QRectF();
}

QRectF Quillon::screenScreenshotRegion()
{
    return currentTarget().logicalRegion();
}

QSize Quillon::screenRecordingRegionPixelSize()
{
    const ScreenCaptureSettings target = currentTarget();
    return isMonitorCaptureMode(target.mode) ? target.captureRect().size() : QSize();
}

int Quillon::screenRecordingRegionScreen()
{
    return currentTarget().screenIndex();
}

// X11 has no per-window capture exclusion: the panel stays visible to a
// recorder of the desktop.
bool Quillon::excludeCaptureWindow(QVariant window)
{
    if (!qobject_cast<QWindow *>(qvariant_cast<QObject *>(window)))
        return false;
    if (!m_captureExclusionLogged) {
        m_captureExclusionLogged = true;
        qWarning() << "Windows cannot be excluded from screen capture on X11; the control panel "
                      "may appear in the recording";
    }
    return false;
}

/*
 * Answers each question about the capture target by building the settings anew from the process
 * environment. Nothing is cached, so two calls can differ when the environment or the target
 * window has changed in between.
 */
#include "controller/screen/screencapturetarget.h"

#include "screencapture/screencapturelog.h"
#include "screencapture/screencapturesettings.h"

#include <QProcessEnvironment>
#include <QWindow>

namespace {

ScreenCaptureSettings currentTarget()
{
    return ScreenCaptureSettings::fromEnvironment(QProcessEnvironment::systemEnvironment());
}

} // namespace

bool ScreenCaptureTarget::available() const
{
    const ScreenCaptureSettings target = currentTarget();
    if (!target.isValid())
        return false;
    // The monitor modes need a rectangle that is not empty, the others a window that is present.
    if (isMonitorCaptureMode(target.mode))
        return !target.captureRect().isEmpty();
    // A minimised window counts: it is still the target.
    return target.isTargetWindowPresent();
}

QString ScreenCaptureTarget::title() const
{
    return currentTarget().windowTitle;
}

QRectF ScreenCaptureTarget::recordingRegion() const
{
    const ScreenCaptureSettings target = currentTarget();
    // Null outside region mode, whereas screenshotRegion passes on the logical region whatever the
    // mode.
    return target.mode == QLatin1String("region") ? target.logicalRegion() : QRectF();
}

QRectF ScreenCaptureTarget::screenshotRegion() const
{
    return currentTarget().logicalRegion();
}

QSize ScreenCaptureTarget::recordingRegionPixelSize() const
{
    const ScreenCaptureSettings target = currentTarget();
    // QSize() is invalid rather than 0x0, so a caller can tell a window target by isValid().
    return isMonitorCaptureMode(target.mode) ? target.captureRect().size() : QSize();
}

int ScreenCaptureTarget::recordingRegionScreen() const
{
    return currentTarget().screenIndex();
}

// X11 has no per-window capture exclusion: the panel stays visible to a
// recorder of the desktop.
bool ScreenCaptureTarget::excludeWindow(QObject *window)
{
    // A null pointer ends here too, since qobject_cast gives null for it, and does not use up the
    // one warning.
    if (!qobject_cast<QWindow *>(window))
        return false;
    if (!m_exclusionLogged) {
        m_exclusionLogged = true;
        qCWarning(lcScreenCapture)
            << "Windows cannot be excluded from screen capture on X11; the control panel "
               "may appear in the recording";
    }
    return false;
}

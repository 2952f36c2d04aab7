/*
 * Turns each tick into one frame, by one of two roads chosen by whether the settings carry a mode.
 * Both read through the connection of m_root, which the window capture borrows, so m_windowCapture
 * has to be destroyed before m_root; the member order sees to that. Only the settings road passes
 * its frames through m_hold, while the window-argument road gives an empty frame for a minimised
 * window.
 */
#include "capture/framesource.h"

#include "diagnostics/capturediagnostics.h"

namespace {

const QString windowMode = QStringLiteral("window");

} // namespace

FrameSource::FrameSource(const ScreenCaptureSettings &settings, quint64 window,
                         CaptureDiagnostics &diagnostics)
    : m_settings(settings), m_window(window), m_diagnostics(diagnostics)
{
}

CapturedFrame FrameSource::captureFrame()
{
    m_diagnostics.tickStart();
    return m_settings.mode.isEmpty() ? windowArgumentFrame() : settingsFrame();
}

CapturedFrame FrameSource::empty()
{
    return X11RootCapture::stampedNow();
}

bool FrameSource::isTargetAvailable() const
{
    if (!m_settings.isValid())
        return false;
    if (m_settings.mode != windowMode)
        return !m_settings.captureRectOn(m_desktop).isEmpty();
    // The X server may give the id of a closed window to a new one, so the owning process has to
    // match too.
    return m_desktop.windowExists(m_settings.target)
           && m_desktop.windowProcessId(m_settings.target) == m_settings.processId;
}

QImage FrameSource::readWindow(quint32 window, bool *fresh)
{
    // A capture that did not start is tried again on the next tick.
    if (!m_windowCapture || !m_windowCapture->isActive())
        m_windowCapture = std::make_unique<X11WindowCapture>(m_root, window, m_diagnostics);
    return m_windowCapture->read(fresh);
}

CapturedFrame FrameSource::settingsFrame()
{
    if (!isTargetAvailable())
        return empty();
    const bool windowTarget = m_settings.mode == windowMode;
    m_hold.setMinimised(windowTarget && m_desktop.isIconic(m_settings.target));
    const QRect rect = m_settings.captureRectOn(m_desktop);
    // The empty frame is passed as not fresh, so it never replaces the kept picture.
    if (m_hold.isHolding() || rect.isEmpty())
        return m_hold.apply(empty(), false);
    if (!windowTarget)
        return m_hold.apply(m_root.grab(rect), true);
    bool fresh = false;
    const CapturedFrame stamped = X11RootCapture::stampedNow();
    const QImage image = readWindow(quint32(m_settings.target), &fresh);
    // Asked again because the window may have been minimised during the read; apply must then not
    // keep that image as the last good one.
    m_hold.setMinimised(m_desktop.isIconic(m_settings.target));
    if (m_hold.isHolding() || image.isNull())
        return m_hold.apply(empty(), false);
    return m_hold.apply(m_root.frameOf(stamped, image, rect), fresh);
}

CapturedFrame FrameSource::windowArgumentFrame()
{
    const qint64 tickStart = m_diagnostics.tickStart();
    // X ids have 32 bits. A larger value would be cut by the casts to quint32 and name another
    // window: 0x100000005 would become 5.
    if (m_window == 0 || m_window > 0xffffffffu) {
        m_diagnostics.reportWindowUnavailable(QStringLiteral("invalid window handle argument"), 0,
                                              0, tickStart);
        return empty();
    }
    const QRect rect = m_desktop.windowRect(m_window);
    if (rect.isEmpty() || m_desktop.isIconic(m_window)) {
        m_diagnostics.reportWindowUnavailable(QStringLiteral("window destroyed or minimized"), 0,
                                              quint32(m_window), tickStart);
        return empty();
    }
    QString backend;
    bool fresh = false;
    const CapturedFrame stamped = X11RootCapture::stampedNow();
    const QImage image = readWindowArgument(rect, &backend, &fresh);
    m_diagnostics.updateCaptureStatus(image, backend, fresh, rect, tickStart,
                                      m_diagnostics.elapsedMs());
    return m_root.frameOf(stamped, image, rect);
}

// Tries three reads in order and sets backend ahead of each, so on return it names the one that
// gave the image, or none. Only the first read sets fresh, so an image from either fallback comes
// with fresh false.
QImage FrameSource::readWindowArgument(const QRect &rect, QString *backend, bool *fresh)
{
    const QImage own = readWindow(quint32(m_window), fresh);
    *backend = CaptureDiagnostics::composite;
    if (!own.isNull())
        return own;
    *backend = CaptureDiagnostics::rootRead;
    const QImage fromRoot = m_root.grab(rect).image;
    if (!fromRoot.isNull())
        return fromRoot;
    *backend = CaptureDiagnostics::windowRead;
    // A drawable's own coordinates start at 0,0, so only the size of rect counts here.
    const QImage itself = m_root.readArea(quint32(m_window), QRect(QPoint(0, 0), rect.size()));
    if (!itself.isNull())
        return itself;
    *backend = CaptureDiagnostics::none;
    return {};
}

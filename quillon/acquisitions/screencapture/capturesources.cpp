/*
 * Turns the windows and monitors of the X11 desktop into map entries for a recording form. list()
 * takes one of two paths: client windows go through the filters of captureSourceForWindow() and
 * are sorted by title, while Qt's screens are each matched to an X11 monitor. An empty map means
 * that the item is not offered, and the list builders drop it.
 * ScreenCaptureSelection::fromCaptureSource() reads such an entry back by its keys.
 */
#include "acquisitions/screencapture/capturesources.h"

#include <QCollator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// Counted in UTF-16 units, as QString::size() does: 8193 units need at most 24579 bytes of UTF-8,
// which fits in the 24582 bytes asked for.
constexpr int maxTitleLength = 8192;
// Enough UTF-8 for any title of maxTitleLength + 1 characters (3 bytes at most
// each), so that a longer one is seen as too long.
constexpr int titleBytesRead = 3 * (maxTitleLength + 2);
// The EWMH value of a window shown on all desktops; held in 64 bits it stays 4294967295 and does
// not turn negative.
constexpr qint64 allDesktops = 0xFFFFFFFF;

const QString normalType = QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL");
const QString dialogType = QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG");
const QString skipTaskbarState = QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR");

QString displayNameOf(const QString &processName, const QString &title)
{
    return processName.isEmpty() ? title : processName + QStringLiteral(" - ") + title;
}

} // namespace

QVariantList CaptureSources::list(bool windows, quint32 ownProcessId) const
{
    return windows ? windowSources(ownProcessId) : screenSources();
}

QVariantList CaptureSources::windowSources(quint32 ownProcessId) const
{
    QVariantList sources;
    for (const quint64 window : m_desktop.clientWindows()) {
        const QVariantMap source = captureSourceForWindow(window, ownProcessId);
        if (!source.isEmpty())
            sources.append(source);
    }
    QCollator collator;
    // The order follows the title alone, not the process name shown before it; std::sort may put
    // equal titles in either order.
    std::sort(sources.begin(), sources.end(), [&collator](const QVariant &a, const QVariant &b) {
        return collator.compare(a.toMap().value(QStringLiteral("name")).toString(),
                                b.toMap().value(QStringLiteral("name")).toString())
            < 0;
    });
    return sources;
}

QVariantMap CaptureSources::captureSourceForWindow(quint64 window, quint32 ownProcessId) const
{
    // A window whose owner nobody can tell could never be selected.
    const quint32 processId = m_desktop.windowProcessId(window);
    if (!isVisible(window) || processId == 0 || processId == ownProcessId
        || isToolWindow(window) || isOnOtherDesktop(window)) {
        return {};
    }
    const QString title = m_desktop.windowTitle(window, titleBytesRead);
    if (title.isEmpty() || title.size() > maxTitleLength)
        return {};
    // A minimised window passes whatever its size, since it is recorded only after it has come
    // back.
    if (!m_desktop.isIconic(window) && !isLargeEnough(window))
        return {};
    const QString processName = processImageName(processId);
    return {
        {QStringLiteral("id"), QString::number(window)},
        {QStringLiteral("name"), title},
        {QStringLiteral("processName"), processName},
        {QStringLiteral("displayName"), displayNameOf(processName, title)},
        {QStringLiteral("processId"), processId},
        {QStringLiteral("screenIndex"), 0},
    };
}

QString CaptureSources::processImageName(quint32 processId)
{
    if (processId == 0)
        return {};
    // The link target is empty when the process has ended or may not be inspected, and the entry
    // then shows the title alone.
    const QString path =
        QFileInfo(QStringLiteral("/proc/%1/exe").arg(processId)).symLinkTarget();
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QVariantList CaptureSources::screenSources() const
{
    // Qt's screens are the monitors of its own display only.
    if (!m_desktop.isQtDisplay())
        return {};
    const QList<X11Monitor> monitors = m_desktop.monitors();
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVariantList sources;
    for (int i = 0; i < screens.size(); ++i) {
        // The index stays the position in Qt's list even when a screen is left out: without an
        // entry for screen 0, the first entry carries 1, and setLogicalRegion() finds the same
        // screen by it.
        const QVariantMap source = screenSource(screens.at(i), i, monitors);
        if (!source.isEmpty())
            sources.append(source);
    }
    return sources;
}

// The monitor of the same name, else at the screen's top-left corner (which Qt
// keeps in device pixels); a screen of a monitor without output has no entry.
QVariantMap CaptureSources::screenSource(const QScreen *screen, int index,
                                         const QList<X11Monitor> &monitors) const
{
    // The whole list is searched by name first, so that a monitor that merely sits at the same
    // corner cannot win over the named one.
    auto found = std::find_if(monitors.cbegin(), monitors.cend(), [screen](const X11Monitor &m) {
        return !m.name.isEmpty() && m.name == screen->name();
    });
    if (found == monitors.cend()) {
        found = std::find_if(monitors.cbegin(), monitors.cend(), [screen](const X11Monitor &m) {
            return m.geometry.topLeft() == screen->geometry().topLeft();
        });
    }
    if (found == monitors.cend() || found->outputs.isEmpty() || found->geometry.isEmpty())
        return {};
    const QSize size = found->geometry.size();
    return {
        {QStringLiteral("id"), QString::number(found->outputs.constFirst())},
        {QStringLiteral("name"), QStringLiteral("%1 (%2 x %3)")
                                     .arg(screen->name())
                                     .arg(size.width())
                                     .arg(size.height())},
        {QStringLiteral("monitorName"), screen->name()},
        {QStringLiteral("processId"), 0},
        {QStringLiteral("screenIndex"), index},
    };
}

bool CaptureSources::isVisible(quint64 window) const
{
    return m_desktop.isViewable(window) || m_desktop.isIconic(window);
}

quint64 CaptureSources::firstVisibleWindowOf(quint32 processId) const
{
    for (const quint64 window : m_desktop.clientWindows()) {
        if (m_desktop.windowProcessId(window) == processId && isVisible(window))
            return window;
    }
    return 0;
}

bool CaptureSources::isToolWindow(quint64 window) const
{
    // Only the first type counts, because EWMH lists types in order of preference; a window
    // without a type is judged by its state alone.
    const QStringList types = m_desktop.windowTypes(window);
    if (!types.isEmpty() && types.constFirst() != normalType && types.constFirst() != dialogType)
        return true;
    return m_desktop.windowStates(window).contains(skipTaskbarState);
}

bool CaptureSources::isOnOtherDesktop(quint64 window) const
{
    const qint64 desktop = m_desktop.windowDesktop(window);
    const qint64 current = m_desktop.currentDesktop();
    // A negative number on either side leaves the window counted as being here. With desktop 0
    // current, a window on desktop 2 is elsewhere, one with 4294967295 is not.
    return desktop >= 0 && desktop != allDesktops && current >= 0 && desktop != current;
}

bool CaptureSources::isLargeEnough(quint64 window) const
{
    const QRect rect = m_desktop.windowRect(window);
    return rect.width() >= 2 && rect.height() >= 2;
}

#pragma once

#include "screencapture/x11desktop.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class QScreen;

// The sources a screen acquisition can record, as the acquisition form lists
// them: the monitors behind Qt's screens, or the application windows on the
// X11 desktop that are worth recording (shown or minimised, on this desktop,
// titled, not a tool window and not the case manager's own). Windows and
// monitors are asked afresh on each call; in a Wayland session both lists are
// empty.
class CaptureSources
{
public:
    // Windows sorted by title (locale-aware) when `windows`, else one entry per
    // Qt screen whose monitor is found, in Qt's order.
    QVariantList list(bool windows, quint32 ownProcessId) const;
    // The window's entry; empty when it is not offered.
    QVariantMap captureSourceForWindow(quint64 window, quint32 ownProcessId) const;
    // The file name of the process's executable; empty when it cannot be read.
    static QString processImageName(quint32 processId);
    // Shown, or minimised (an iconic window is unmapped but comes back).
    bool isVisible(quint64 window) const;
    // Cloaked: on a desktop other than the current one.
    bool isOnOtherDesktop(quint64 window) const;
    // The oldest shown or minimised client window of that process; 0 for none.
    quint64 firstVisibleWindowOf(quint32 processId) const;

private:
    QVariantList windowSources(quint32 ownProcessId) const;
    QVariantList screenSources() const;
    QVariantMap screenSource(const QScreen *screen, int index,
                             const QList<X11Monitor> &monitors) const;
    bool isToolWindow(quint64 window) const;
    bool isLargeEnough(quint64 window) const;

    X11Desktop m_desktop;
};

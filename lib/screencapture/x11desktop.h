#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

struct xcb_connection_t;

// A RandR monitor: its name (the output's own name for the monitors the server
// makes itself) and its rectangle relative to the root window.
struct X11Monitor
{
    QString name;
    QRect geometry;
    // The RandR outputs it shows; none for a monitor a client set up alone.
    QList<quint64> outputs;
};

// The X11 desktop as the screen capture sees it: the RandR 1.5 monitors and the
// top-level client windows (as listed in _NET_CLIENT_LIST, not the window
// manager's frames). Uses Qt's own X connection when the application runs on
// xcb, else a connection of its own to $DISPLAY for as long as it lives. In a
// Wayland session or without an X11 display every query answers "not found";
// the reason is logged once. Asks the server afresh on every query.
class NORVALIB_EXPORT X11Desktop
{
public:
    X11Desktop();
    ~X11Desktop();

    bool isAvailable() const;
    // Whether this is the display Qt shows the application on, so that Qt's
    // screens are its monitors.
    bool isQtDisplay() const;

    // The RandR monitors, in the server's order.
    QList<X11Monitor> monitors() const;
    // The monitor showing that RandR output; a null geometry when none does.
    X11Monitor monitorOfOutput(quint64 output) const;

    // _NET_CLIENT_LIST: the managed top-level windows, oldest first.
    QList<quint64> clientWindows() const;
    // _NET_CURRENT_DESKTOP; -1 when the window manager names none.
    qint64 currentDesktop() const;
    // Mapped and all its ancestors mapped.
    bool isViewable(quint64 window) const;
    // _NET_WM_NAME, else WM_NAME (Latin-1); at most maxBytes bytes of it.
    QString windowTitle(quint64 window, int maxBytes) const;
    // The atom names of _NET_WM_WINDOW_TYPE and of _NET_WM_STATE.
    QStringList windowTypes(quint64 window) const;
    QStringList windowStates(quint64 window) const;
    // _NET_WM_DESKTOP (0xFFFFFFFF for all desktops); -1 when unset.
    qint64 windowDesktop(quint64 window) const;
    // Sends an EWMH client message about the window to the root window, where
    // the window manager hears it; false when it could not be sent.
    bool sendClientMessage(quint64 window, const char *type, const std::array<quint32, 5> &data);
    // The atom of that name; none when no client has made it yet (nothing is
    // interned here).
    quint32 atom(const char *name) const;

    bool windowExists(quint64 window) const;
    // The process of the X client that made the window, as the server knows it
    // from the client's local connection (X-Resource); only when the server
    // cannot tell (no X-Resource, a remote client), _NET_WM_PID, which the
    // client sets itself. 0 when neither names one.
    quint32 windowProcessId(quint64 window) const;
    // WM_STATE Iconic, or _NET_WM_STATE_HIDDEN.
    bool isIconic(quint64 window) const;
    // The window's rectangle relative to the root window, without the window
    // manager's frame; null when the window does not exist.
    QRect windowRect(quint64 window) const;

private:
    Q_DISABLE_COPY_MOVE(X11Desktop)

    void connectToDisplay();
    bool hasRandrMonitors() const;
    quint32 clientProcessId(quint32 window) const;
    QString atomName(quint32 atom) const;
    QStringList atomListProperty(quint64 window, const char *property) const;
    QByteArray byteProperty(quint32 window, quint32 property, quint32 type, quint32 words) const;
    QList<quint32> cardinalProperty(quint32 window, quint32 property, quint32 type,
                                    quint32 count) const;

    xcb_connection_t *m_connection = nullptr;
    bool m_ownConnection = false;
    quint32 m_root = 0;
};

#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QtGlobal>

struct xcb_connection_t;

// A RandR monitor: its name (the output's own name for the monitors the server
// makes itself) and its rectangle relative to the root window.
struct X11Monitor
{
    QString name;
    QRect geometry;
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

    // The monitor showing that RandR output; a null geometry when none does.
    X11Monitor monitorOfOutput(quint64 output) const;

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
    quint32 atom(const char *name) const;
    QString atomName(quint32 atom) const;
    QList<quint32> cardinalProperty(quint32 window, quint32 property, quint32 type,
                                    quint32 count) const;

    xcb_connection_t *m_connection = nullptr;
    bool m_ownConnection = false;
    quint32 m_root = 0;
};

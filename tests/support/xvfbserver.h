#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "displayclaim.h"
#include "tiedprocess.h"

struct xcb_connection_t;

// An Xvfb server of the test's own on a display number it claims (see
// DisplayClaim), for tests that need a real X11 desktop. Start it before the QGuiApplication,
// which reads DISPLAY once. The server ends with this object, and with the
// test process should that be killed, so no server outlives a test. The
// server's own connection also acts as the window manager's hand: it sets the
// RandR monitors and the state properties of windows.
class XvfbServer
{
public:
    struct Monitor
    {
        QByteArray name;
        QRect geometry;
        bool primary = false;
        // Whether the monitor shows the server's one RandR output.
        bool showsOutput = false;
    };

    XvfbServer() = default;
    ~XvfbServer();

    // Runs Xvfb with that many screens of that size (24 bits), each an X screen of its own;
    // true once it accepts clients, within a few seconds.
    bool start(const QSize &screenSize, QString *error, int screenCount = 1);
    // ":N", the value for DISPLAY.
    QByteArray displayName() const { return m_displayName; }

    // The id of the server's one RandR output.
    quint32 outputId() const;
    // Replaces the server's own monitor by these.
    bool setMonitors(const QList<Monitor> &monitors, QString *error);

    // Sets a property of 32-bit values on the window (type an atom name), as
    // a window manager does; the server has applied it when this returns.
    bool setProperty(quint32 window, const char *property, const char *type,
                     const QList<quint32> &values);
    bool deleteProperty(quint32 window, const char *property);
    // Asks the window to close as a window manager's close button does
    // (WM_DELETE_WINDOW); the server has sent it when this returns.
    bool requestClose(quint32 window);
    quint32 atom(const char *name) const;
    // The id of a window that existed and no longer does.
    quint32 destroyedWindowId();
    // A plain window of the server's own, shown at that place; 0 when it was refused.
    quint32 showWindow(const QRect &geometry);
    void destroyWindow(quint32 window);
    quint32 rootWindow() const;

    // What the window system holds of a window, for tests that read back what a window
    // manager did: its rectangle in root coordinates (null when it is gone), whether it is
    // shown, and a property's 32-bit values (none when it is unset).
    QRect windowGeometry(quint32 window) const;
    bool isViewable(quint32 window) const;
    QList<quint32> property(quint32 window, const char *property) const;
    // Until the window has the property, woken by the server's notices of its changes;
    // false on time-out.
    bool waitForProperty(quint32 window, const char *property, int timeoutMs);

    // Puts the test's process on this display, on Qt's xcb platform at that
    // scale factor, away from the session of whoever runs the test.
    void exportForApplication(const QByteArray &scaleFactor) const;

private:
    Q_DISABLE_COPY_MOVE(XvfbServer)

    bool startOn(int number, const QSize &screenSize, QString *error, int screenCount);
    bool readDisplayNumber(int fd, QString *error);
    quint32 createWindow(const QRect &geometry);
    void stop();
    // The server and its connection only; the claim stays.
    void stopServer();

    DisplayClaim m_claim;
    TiedProcess m_process;
    QByteArray m_displayName;
    xcb_connection_t *m_connection = nullptr;
};

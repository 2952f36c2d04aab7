#pragma once

#include <QColor>
#include <QRect>
#include <QtGlobal>

struct xcb_connection_t;

// A window of the test's own on $DISPLAY, filled with one colour that the
// test changes: what a recorder must show is what was painted then. Its own
// connection, so it can live beside the one of XvfbServer.
class X11PatternWindow
{
public:
    X11PatternWindow();
    ~X11PatternWindow();

    // Shown at that place, filled with the colour; true once the server has drawn it.
    bool show(const QRect &geometry, const QColor &colour);
    // Repaints it; the server has drawn it when this returns.
    bool fill(const QColor &colour);
    // Unmaps or maps it again, as a window manager minimising and restoring it.
    bool setMapped(bool mapped);
    quint32 id() const { return m_window; }

private:
    Q_DISABLE_COPY_MOVE(X11PatternWindow)

    bool sync();

    xcb_connection_t *m_connection = nullptr;
    quint32 m_window = 0;
    quint32 m_gc = 0;
    QRect m_geometry;
};

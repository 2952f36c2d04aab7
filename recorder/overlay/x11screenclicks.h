#pragma once

#include "screencapture/screencapturesettings.h"

#include <QPointF>
#include <QThread>

#include <atomic>

struct xcb_connection_t;

// The investigator's own clicks on the X11 display, seen on a thread of their
// own: XInput 2 raw button presses on the root (buttons 1, 2, 3, 8 and 9; the
// wheel's 4 to 7 are not clicks), placed by a pointer query, stamped with the
// wall clock on receipt. Only clicks inside the captured area are reported;
// in "window" mode only those whose top-level window under the pointer is the
// target (or the window manager's frame around it).
class X11ScreenClicks : public QThread
{
    Q_OBJECT

public:
    explicit X11ScreenClicks(const ScreenCaptureSettings &settings);
    ~X11ScreenClicks() override;

    // Sets the stop flag, ends the thread's event loop and waits for it.
    void stop();

    // The position inside the capture rectangle, each from 0 to 1; (-1, -1) outside.
    static QPointF normalise(const QPointF &point, const QRect &captureRect);

signals:
    void click(QPointF globalPosition, QPointF normalizedPosition, qint64 timestampMs);
    void ready(bool installed);

protected:
    void run() override;

private:
    Q_DISABLE_COPY_MOVE(X11ScreenClicks)

    bool selectRawPresses(xcb_connection_t *connection, quint32 root, quint8 *opcode);
    void readEvents(xcb_connection_t *connection, quint32 root, quint8 opcode);
    void report(xcb_connection_t *connection, quint32 root);
    bool isOnTarget(xcb_connection_t *connection, quint32 root, quint32 topLevel) const;

    ScreenCaptureSettings m_settings;
    std::atomic<bool> m_stop{false};
};

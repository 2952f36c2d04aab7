#pragma once

#include "session/timeline/capturedframe.h"

#include <QRect>

struct xcb_connection_t;

// Reads rectangles of the X11 root window (or of another drawable), through
// MIT-SHM when the server offers it and by plain GetImage otherwise, with the
// pointer's position. Owns its connection to $DISPLAY; used by one thread at
// a time.
class X11RootCapture
{
public:
    X11RootCapture();
    ~X11RootCapture();

    bool isConnected() const { return m_connection != nullptr; }
    bool usesSharedMemory() const { return m_shmSegment != 0; }
    QRect rootRect() const { return m_rootRect; }

    // The part of `rect` on the root window, as an ARGB32 frame stamped with
    // its capture time and the pointer; a null image when nothing is there or
    // the read failed.
    CapturedFrame grab(const QRect &rect);
    // A frame stamped now, taken before a read: a picture read later shows
    // the screen of that moment or after, never before.
    static CapturedFrame stampedNow();
    // `stamped` with an image read since (a window's own pixels) and the pointer.
    CapturedFrame frameOf(CapturedFrame stamped, const QImage &image, const QRect &rect);
    // `area` of any drawable of this connection (window, pixmap), opaque
    // ARGB32; null when the server refused the read.
    QImage readArea(quint32 drawable, const QRect &area);
    xcb_connection_t *connection() const { return m_connection; }

private:
    Q_DISABLE_COPY_MOVE(X11RootCapture)

    bool attachSharedMemory(size_t bytes);
    void detachSharedMemory();
    QImage readShared(quint32 drawable, const QRect &area);
    QImage readPlain(quint32 drawable, const QRect &area);
    void readPointer(CapturedFrame &frame);

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    QRect m_rootRect;
    bool m_shmAvailable = false;
    quint32 m_shmSegment = 0;
    int m_shmId = -1;
    uchar *m_shmData = nullptr;
    size_t m_shmBytes = 0;
};

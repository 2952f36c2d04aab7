#pragma once

#include <QImage>
#include <QRect>

class CaptureDiagnostics;
class X11RootCapture;

// A window's own pixels, also where other windows cover it: the window is
// redirected (Composite, automatic: the server keeps drawing it on screen)
// and its off-screen pixmap is read through the reader's connection. DAMAGE
// tells a repainted window from an unchanged one, which is handed out again
// without a copy. Every failed step is a failure record of the diagnostics.
// Worker thread only, like the reader.
class X11WindowCapture
{
public:
    X11WindowCapture(X11RootCapture &reader, quint32 window, CaptureDiagnostics &diagnostics);
    ~X11WindowCapture();

    // Composite and DAMAGE are there and the window was redirected.
    bool isActive() const { return m_active; }
    // The window's current picture (the last one when nothing changed; null
    // when it cannot be read, as while it is unmapped); `fresh` tells whether
    // it was read anew.
    QImage read(bool *fresh);

private:
    Q_DISABLE_COPY_MOVE(X11WindowCapture)

    bool start();
    bool takeDamage();
    QImage readPixmap();
    void fail(const char *phase, const char *stage, quint32 code, const QString &message);

    X11RootCapture &m_reader;
    CaptureDiagnostics &m_diagnostics;
    quint32 m_window = 0;
    quint32 m_damage = 0;
    quint8 m_damageEvent = 0;
    bool m_active = false;
    bool m_damaged = true;
    QImage m_last;
    QSize m_itemSize;
};

#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

// The real pointer and keyboard of an X display, driven through xdotool's XTEST requests as a
// person's hand would drive them: what happens is the window system's own, window manager
// included. Points are in root (global) coordinates. Each call returns once the X server has
// handled its requests (xdotool closes its connection only then); the windows see the
// events when their event loop next runs. Each is false with error() when xdotool failed.
class DesktopDriver
{
public:
    explicit DesktopDriver(const QByteArray &displayName) : m_displayName(displayName) {}

    // Returns once the pointer is there, having come from the pixel beside it. Qt compresses
    // the two moves and drops one to where a window last saw the pointer.
    bool moveTo(const QPoint &point);
    bool press(Qt::MouseButton button);
    bool release(Qt::MouseButton button);
    bool click(const QPoint &point, Qt::MouseButton button = Qt::LeftButton);
    // Two clicks at the point, within the double-click interval of any toolkit: one xdotool
    // call, whatever the machine's load.
    bool doubleClick(const QPoint &point, Qt::MouseButton button = Qt::LeftButton);
    // Turns the wheel at the point by `steps` notches, away from the user (up) when positive.
    bool wheel(const QPoint &point, int steps);
    // Presses at `from`, moves to `to` and releases there.
    bool drag(const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton);
    // A drag that a window hands over to the window manager (an interactive resize) with the
    // left button. The pointer stays where it was pressed until `taken` holds, the window's
    // own sign that it has handled the press: the window tells the window manager where the
    // pointer is as it hands over. The button is then held at `to` until `arrived` holds, the
    // pointer stepping between `to` and the pixel beside it, since the window manager follows
    // only moves made once it holds the pointer.
    bool dragHandedOver(const QPoint &from, const QPoint &to, const std::function<bool()> &taken,
                        const std::function<bool()> &arrived, int timeoutMs = 10000);
    // Presses and releases keys in xdotool's names ("Escape", "ctrl+a"), one after another.
    bool keys(const QStringList &sequence);
    // Types the text into the window holding the keyboard focus, a key per character, as a
    // person types it.
    bool type(const QString &text);

    QString error() const { return m_error; }

private:
    bool run(const QStringList &arguments);

    QByteArray m_displayName;
    QString m_error;
};

#pragma once

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>

// The window as it draws itself, kept as "<folder>/<name>.png" for a person
// to look at; false when there was nothing to keep or it could not be written.
inline bool saveWindowGrab(QQuickWindow *window, const QString &folder, const QString &name)
{
    const QImage image = window ? window->grabWindow() : QImage();
    return !image.isNull() && QDir().mkpath(folder)
           && image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Until the window has drawn that many more frames, each asked for in turn and waited
// for up to frameTimeoutMs. A spy takes the render thread's announcement directly: a
// queued call into a short-lived receiver could reach it while it goes. False when a
// frame did not come.
inline bool waitForDrawnFrames(QQuickWindow *window, int frames, int frameTimeoutMs)
{
    for (int frame = 0; frame < frames; ++frame) {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        if (!swapped.wait(frameTimeoutMs))
            return false;
    }
    return true;
}

// Its grab once the window has drawn two more frames: a check mark drawn on a
// canvas shows a frame after its box. False when a frame did not come.
inline bool saveDrawnWindowGrab(QQuickWindow *window, const QString &folder, const QString &name)
{
    return waitForDrawnFrames(window, 2, 2000) && saveWindowGrab(window, folder, name);
}

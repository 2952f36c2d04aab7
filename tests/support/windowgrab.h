#pragma once

#include "swappedframes.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QString>

// The window as it draws itself, kept as "<folder>/<name>.png" for a person
// to look at; false when there was nothing to keep or it could not be written.
inline bool saveWindowGrab(QQuickWindow *window, const QString &folder, const QString &name)
{
    const QImage image = window ? window->grabWindow() : QImage();
    return !image.isNull() && QDir().mkpath(folder)
           && image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Its grab once the window has drawn two more frames: a check mark drawn on a
// canvas shows a frame after its box. False when a frame did not come.
inline bool saveDrawnWindowGrab(QQuickWindow *window, const QString &folder, const QString &name)
{
    return waitForSwappedFrames(window, 2, 2000) && saveWindowGrab(window, folder, name);
}

// The item alone as it draws itself, kept as "<folder>/<name>.png": what a mask layer over it
// draws is left out of the offscreen window's grab. False when it could not be kept.
inline bool saveItemGrab(QQuickItem *item, const QString &folder, const QString &name)
{
    const QSharedPointer<QQuickItemGrabResult> result = item ? item->grabToImage() : nullptr;
    if (!result)
        return false;
    QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
    return (ready.count() > 0 || ready.wait(5000)) && QDir().mkpath(folder)
           && result->image().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

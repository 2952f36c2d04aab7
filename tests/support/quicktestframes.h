#pragma once

#include <QObject>

class QQuickItem;

// What ThemeCase's waitForRendering asks, published as `renderedFrames`: a frame of the item's
// window drawn after the call, taken on this thread (swappedframes.h) rather than through the
// spy Qt Quick Test's own waitForRendering connects to the render thread.
class QuickTestFrames : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the item has no window or no frame came within the timeout.
    Q_INVOKABLE bool waitForFrame(QQuickItem *item, int timeoutMs) const;
};

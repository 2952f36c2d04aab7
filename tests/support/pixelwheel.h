#pragma once

#include <QObject>

class QQuickItem;

// A touchpad's scroll as a platform without scroll phases delivers it: a pixel delta and no
// angle delta, which Qt Quick Test's mouseWheel cannot send (it sends angle deltas only).
// Qt Quick drops an update of a phased scroll whose beginning it never saw.
class PixelWheel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Sends the scroll to the item's window at the item's point (x, y); whether an item
    // took it.
    Q_INVOKABLE bool scroll(QQuickItem *item, qreal x, qreal y, int pixelDeltaY);
};

#pragma once

#include <QList>
#include <QObject>
#include <QPointF>

class QQuickItem;

// A touchpad's scroll, with a pixel delta and no angle delta, which Qt Quick Test's
// mouseWheel cannot send (it sends angle deltas only).
class PixelWheel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // One scroll at the item's point (x, y) as a platform without scroll phases sends it;
    // whether an item took it.
    Q_INVOKABLE bool scroll(QQuickItem *item, qreal x, qreal y, int pixelDeltaY);
    // One gesture as a platform with scroll phases sends it: a beginning and an end that move
    // nothing around an update for each delta, which carries an angle delta of the same size
    // as well (Qt Quick takes an update without one for a duplicate and drops it). Whether an
    // item took every event.
    Q_INVOKABLE bool gesture(QQuickItem *item, qreal x, qreal y, const QList<int> &pixelDeltasY);

private:
    static bool send(QQuickItem *item, QPointF at, QPoint pixelDelta, QPoint angleDelta,
                     Qt::ScrollPhase phase);
};

/*
 * Builds wheel events by hand and delivers them straight to the item's window. Both public calls
 * go through send(), which maps the item's point to scene and screen coordinates and reports
 * whether the event was accepted.
 */
#include "pixelwheel.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

bool PixelWheel::scroll(QQuickItem *item, qreal x, qreal y, int pixelDeltaY)
{
    return send(item, QPointF(x, y), QPoint(0, pixelDeltaY), QPoint(), Qt::NoScrollPhase);
}

bool PixelWheel::gesture(QQuickItem *item, qreal x, qreal y, const QList<int> &pixelDeltasY)
{
    const QPointF at(x, y);
    bool taken = send(item, at, QPoint(), QPoint(), Qt::ScrollBegin);
    // The send stands before "&& taken", so a refused update does not keep the later ones from
    // going out.
    for (const int delta : pixelDeltasY)
        taken = send(item, at, QPoint(0, delta), QPoint(0, delta), Qt::ScrollUpdate) && taken;
    // The end is sent whatever happened before, so that no gesture stays open in the window for
    // the next test.
    return send(item, at, QPoint(), QPoint(), Qt::ScrollEnd) && taken;
}

bool PixelWheel::send(QQuickItem *item, QPointF at, QPoint pixelDelta, QPoint angleDelta,
                      Qt::ScrollPhase phase)
{
    if (!item || !item->window())
        return false;
    QQuickWindow *window = item->window();
    const QPointF scene = item->mapToScene(at);
    QWheelEvent event(scene, window->mapToGlobal(scene), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    // Delivery starts with the event refused; an item that takes it accepts it.
    event.setAccepted(false);
    // sendEvent() delivers synchronously, so the accepted flag is final when it returns.
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

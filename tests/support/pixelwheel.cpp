#include "pixelwheel.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

bool PixelWheel::scroll(QQuickItem *item, qreal x, qreal y, int pixelDeltaY)
{
    if (!item || !item->window())
        return false;
    QQuickWindow *window = item->window();
    const QPointF at = item->mapToScene(QPointF(x, y));
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(0, pixelDeltaY), QPoint(0, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivery starts with the event refused; an item that takes it accepts it.
    event.setAccepted(false);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

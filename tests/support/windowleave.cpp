/*
 * Delivers a leave event synchronously to an item's window; without one, nothing is sent.
 */
#include "windowleave.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

void WindowLeave::send(QQuickItem *item)
{
    QEvent leave(QEvent::Leave);
    if (item && item->window())
        QCoreApplication::sendEvent(item->window(), &leave);
}

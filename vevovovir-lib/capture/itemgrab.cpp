#include "capture/itemgrab.h"

#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>

QSharedPointer<QQuickItemGrabResult> ItemGrab::start(QQuickItem *item, const QSize &size)
{
    if (!item)
        return {};
    QSharedPointer<QQuickItemGrabResult> result = item->grabToImage(size);
    if (!result)
        return result;
    // The hold belongs to the window: one that goes first has stopped
    // rendering the grab and takes the hold with it. Connected before any
    // caller's slot and let go later, so every one of them still sees it.
    auto *hold = new QObject(item->window());
    QObject::connect(result.data(), &QQuickItemGrabResult::ready, hold,
                     [hold, result] { hold->deleteLater(); });
    return result;
}

#pragma once

#include "vevovovirlib_global.h"

#include <QSharedPointer>
#include <QSize>

class QQuickItem;
class QQuickItemGrabResult;

// Qt renders an item grab on the scene graph's own thread, straight into the
// result object: a result whose last reference goes before it is ready is
// freed under that thread's feet. Every grab starts here, and its result is
// held until it is ready or its window is gone, whenever its callers give it
// up (a cancelled capture, a time-out, a closed view).
class VEVOVOVIRLIB_EXPORT ItemGrab
{
public:
    // The item's grabToImage(size); null when the grab could not start.
    static QSharedPointer<QQuickItemGrabResult> start(QQuickItem *item, const QSize &size);
};

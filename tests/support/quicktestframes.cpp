/*
 * Waits for one swapped frame of the item's window; without a window it fails at once.
 */
#include "quicktestframes.h"

#include "swappedframes.h"

#include <QQuickItem>

bool QuickTestFrames::waitForFrame(QQuickItem *item, int timeoutMs) const
{
    QQuickWindow *window = item ? item->window() : nullptr;
    return window && waitForSwappedFrames(window, 1, timeoutMs);
}

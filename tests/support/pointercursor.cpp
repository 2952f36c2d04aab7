/*
 * Asks the item's window for its cursor, not the item itself.
 */
#include "pointercursor.h"

#include <QQuickItem>
#include <QQuickWindow>

int PointerCursor::shape(QQuickItem *item) const
{
    if (!item || !item->window())
        return -1;
    return item->window()->cursor().shape();
}

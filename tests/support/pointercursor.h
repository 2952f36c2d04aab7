#pragma once

#include <QObject>

class QQuickItem;

// The cursor shape an item's window shows now, as Qt Quick set it from the
// hover handlers under the pointer: QML has no reading of it.
class PointerCursor : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A Qt::CursorShape; -1 for an item without a window.
    Q_INVOKABLE int shape(QQuickItem *item) const;
};

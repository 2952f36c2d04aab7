#pragma once

#include <QObject>

class QQuickItem;

// Sends the window of an item the leave event the platform sends when the
// pointer goes off the window: QTest moves the pointer only inside it.
class WindowLeave : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void send(QQuickItem *item);
};

#pragma once

#include "quicktestsetup.h"

#include <QObject>

class QQuickItem;

// What a case cannot do from QML: take the mouse grab away from the item that holds it,
// as the system does when a popup or another window claims the pointer; the item sees
// its grab cancelled. Published as `mouseGrab`.
class MouseGrab : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void cancel(QQuickItem *holder);
};

class MouseGrabSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override;

private:
    MouseGrab m_grab;
};

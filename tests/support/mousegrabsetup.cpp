#include "mousegrabsetup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

void MouseGrab::cancel(QQuickItem *holder)
{
    // Outside event delivery the grab is removed from the device, as a cancel.
    if (holder)
        holder->ungrabMouse();
}

void MouseGrabSetUp::engineAvailable(QQmlEngine *engine)
{
    engine->rootContext()->setContextProperty(QStringLiteral("mouseGrab"), &m_grab);
}

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<MouseGrabSetUp>();
}

#include "startupwindow.h"

#include "process/startup/startupendpointcheckcancellation.h"
#include "process/startup/startuplog.h"

#include "foundation/systemvars.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QWindow>

const QString StartupWindow::ObjectName = QStringLiteral("webAcquisitionWindow");
const QUrl StartupWindow::DocumentUrl = QUrl(QStringLiteral("qrc:/WebAcquisitionWindow.qml"));

int StartupWindow::screenIndex(const QProcessEnvironment &environment)
{
    const int index = environment.value(SystemVars::GetInstance()->screenEnv).toInt();
    return std::max(0, index);
}

QWindow *StartupWindow::findOrCreateWebAcquisitionWindow(QQmlEngine *engine, int screenIndex,
                                                         const QString &route,
                                                         const QUrl &document)
{
    if (auto *existing = engine->findChild<QWindow *>(ObjectName, Qt::FindDirectChildrenOnly))
        return existing;
    // qrc and file documents load at once; Qt 6.4 crashes when asked to
    // create from a component that failed to load.
    QQmlComponent component(engine, document);
    QObject *created = component.isReady()
                           ? component.createWithInitialProperties(
                               {{QStringLiteral("screenIndex"), screenIndex},
                                {QStringLiteral("route"), route}})
                           : nullptr;
    if (auto *window = qobject_cast<QWindow *>(created)) {
        static_cast<QObject *>(window)->setParent(engine);
        return window;
    }
    delete created;
    qCritical() << "Cannot create the web acquisition window:" << component.errors();
    return nullptr;
}

QWindow *StartupWindow::open(QQmlEngine *engine, int screenIndex, const QString &route,
                             StartupEndpointCheck::Cancellation *cancellation,
                             const QUrl &document)
{
    QWindow *window = findOrCreateWebAcquisitionWindow(engine, screenIndex, route, document);
    if (!window) {
        qCCritical(lcStartup) << "Cannot load the proxy startup window.";
        return nullptr;
    }
    cancelOnClose(window, cancellation);
    return window;
}

void StartupWindow::cancelOnClose(QWindow *window,
                                  StartupEndpointCheck::Cancellation *cancellation)
{
    QObject::connect(window, &QWindow::visibleChanged, cancellation,
                     [cancellation](bool visible) {
                         if (!visible)
                             cancellation->cancel();
                     });
    window->requestActivate();
}

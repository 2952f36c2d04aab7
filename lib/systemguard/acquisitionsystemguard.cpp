#include "systemguard/acquisitionsystemguard.h"

#include "systemguard/systemguardlog.h"

#include <QPlatformSurfaceEvent>

AcquisitionSystemGuard::AcquisitionSystemGuard(QObject *parent)
    : AcquisitionSystemGuard(nativeApi(), parent)
{
}

AcquisitionSystemGuard::AcquisitionSystemGuard(NativeApi nativeOperations, QObject *parent)
    : QObject(parent), api(std::move(nativeOperations))
{
    if (api.watchSystemEvents)
        api.watchSystemEvents(this, [this](SystemEvent event) { onSystemEvent(event); });
}

AcquisitionSystemGuard::~AcquisitionSystemGuard()
{
    disable();
    if (window)
        window->removeEventFilter(this);
    disconnect(windowDestroyed);
}

void AcquisitionSystemGuard::enable(const QString &text)
{
    if (armed)
        return;
    armed = true;
    reason = text;
    registerReason();
    refreshPowerRequest();
    qCInfo(lcSystemGuard) << "Acquisition system guard enabled; shutdown reason registered:"
                          << (registeredWindow != 0) << "idle sleep request:" << (powerRequest != 0);
}

void AcquisitionSystemGuard::disable()
{
    if (!armed)
        return;
    armed = false;
    releaseReason();
    clearPowerRequest();
    reason.clear();
    qCInfo(lcSystemGuard) << "Acquisition system guard disabled";
}

bool AcquisitionSystemGuard::isArmed() const
{
    return armed;
}

void AcquisitionSystemGuard::setWindow(QObject *object)
{
    QWindow *next = qobject_cast<QWindow *>(object);
    if (object && !next)
        qCWarning(lcSystemGuard) << "Acquisition system guard: not a window:" << object;
    if (next == window)
        return;
    releaseReason();
    if (window)
        window->removeEventFilter(this);
    disconnect(windowDestroyed);
    window = next;
    if (window) {
        window->installEventFilter(this);
        // The system drops what was tied to a window that is gone.
        windowDestroyed = connect(window, &QObject::destroyed, this,
                                  [this] { registeredWindow = 0; });
    }
    registerReason();
}

bool AcquisitionSystemGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (window && watched == window && event->type() == QEvent::PlatformSurface) {
        switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            releaseReason();
            break;
        case QPlatformSurfaceEvent::SurfaceCreated:
            registerReason();
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AcquisitionSystemGuard::registerReason()
{
    if (!armed || registeredWindow != 0 || !window || !window->handle())
        return;
    const quint64 id = window->winId();
    if (api.createShutdownReason(id, reason))
        registeredWindow = id;
}

void AcquisitionSystemGuard::releaseReason()
{
    if (registeredWindow == 0)
        return;
    const quint64 id = registeredWindow;
    registeredWindow = 0;
    api.destroyShutdownReason(id);
}

void AcquisitionSystemGuard::refreshPowerRequest()
{
    clearPowerRequest();
    powerRequest = api.createPowerRequest(reason);
}

void AcquisitionSystemGuard::clearPowerRequest()
{
    if (powerRequest != 0) {
        const quint64 request = powerRequest;
        powerRequest = 0;
        api.clearPowerRequest(request);
    }
}

void AcquisitionSystemGuard::onSystemEvent(SystemEvent event)
{
    if (!armed)
        return;
    switch (event) {
    case SystemEvent::ShutdownStarting:
        // A blocking lock stops every shutdown that is not forced.
        qCInfo(lcSystemGuard) << "Session end requested during acquisition; action:"
                              << "shutdown_restart_or_close" << "forced:" << true
                              << "blocked:" << false;
        break;
    case SystemEvent::ShutdownCancelled:
        qCInfo(lcSystemGuard) << "Session end result during acquisition:"
                              << "cancelled; acquisition continues";
        break;
    case SystemEvent::Resumed:
        refreshPowerRequest();
        break;
    }
}

// The guard's operations on Linux: logind inhibitor locks.
#include "systemguard/acquisitionsystemguard.h"

#include "systemguard/logindinhibitor.h"

#include <QHash>

#include <memory>

AcquisitionSystemGuard::NativeApi AcquisitionSystemGuard::nativeApi(const QString &busAddress)
{
    const auto logind = std::make_shared<LogindInhibitor>(busAddress);
    // The shutdown lock of each window.
    const auto windowLocks = std::make_shared<QHash<quint64, quint64>>();
    NativeApi api;
    api.createShutdownReason = [logind, windowLocks](quint64 window, const QString &reason) {
        const quint64 lock = logind->inhibit(QStringLiteral("shutdown"), reason);
        if (lock != 0)
            windowLocks->insert(window, lock);
        return lock != 0;
    };
    api.destroyShutdownReason = [logind, windowLocks](quint64 window) {
        logind->release(windowLocks->take(window));
    };
    // The system-required request holds off idle sleep and suspend alike.
    api.createPowerRequest = [logind](const QString &reason) {
        return logind->inhibit(QStringLiteral("sleep:idle"), reason);
    };
    api.clearPowerRequest = [logind](quint64 request) { logind->release(request); };
    api.watchSystemEvents = [logind](QObject *context, std::function<void(SystemEvent)> handler) {
        QObject::connect(logind.get(), &LogindInhibitor::shutdownPrepared, context,
                         [handler](bool active) {
                             handler(active ? SystemEvent::ShutdownStarting
                                            : SystemEvent::ShutdownCancelled);
                         });
        QObject::connect(logind.get(), &LogindInhibitor::sleepPrepared, context,
                         [handler](bool active) {
                             if (!active)
                                 handler(SystemEvent::Resumed);
                         });
    };
    return api;
}

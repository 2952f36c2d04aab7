/*
 * Lets the browser quit without hanging on web authentication. beginAuthenticationShutdown cancels
 * the requests and logs how many there were; finishBrowserShutdown starts a drain for what is
 * left, and the drain's callback leaves the event loop.
 */
#include "controller/end/browsershutdown.h"

#include "controller/end/webauthnshutdowndrain.h"

#include "enginebridge/webauthnguard.h"

#include <QCoreApplication>

Q_LOGGING_CATEGORY(lcBrowserShutdown, "sablonet.browser.shutdown", QtDebugMsg)

namespace {

constexpr int DrainTimeoutMs = 2000;
// Together with the timeout this allows about 2000 / 100 = 20 polls before the drain gives up.
constexpr int DrainIntervalMs = 100;

} // namespace

void beginAuthenticationShutdown(const QString &acquisitionId)
{
    const int cancelled = WebAuthnGuard::beginWebAuthnShutdown();
    qCInfo(lcBrowserShutdown).noquote() << "Authentication shutdown requested"
                                        << "acquisition" << acquisitionId
                                        << "cancelledRequests" << cancelled;
}

void finishBrowserShutdown(QObject *owner, const QString &acquisitionId)
{
    // The id is captured by value because the callback can run after this function has returned
    // and the caller's string has gone.
    const auto drained = [acquisitionId](int pending, bool timedOut, qint64 elapsedMs) {
        // A timeout changes just the log line; both branches go on to exit, so a stuck native
        // worker cannot hold up the shutdown.
        if (timedOut) {
            qCWarning(lcBrowserShutdown).noquote()
                << "Windows authentication did not finish after cancellation; continuing "
                   "browser shutdown without waiting for the native worker"
                << "acquisition" << acquisitionId << "pendingNativeOperations" << pending
                << "elapsedMs" << elapsedMs;
        } else {
            qCInfo(lcBrowserShutdown).noquote() << "Authentication shutdown drained"
                                                << "acquisition" << acquisitionId
                                                << "elapsedMs" << elapsedMs;
        }
        // exit, not quit: Qt 6's quit first offers every window a close, and
        // an acquisition window answers a close by asking to end the session.
        QCoreApplication::exit(0);
    };
    WebAuthnShutdownDrain::start(owner, &WebAuthnGuard::cancelPendingWebAuthnOperationsForShutdown,
                                 drained, DrainTimeoutMs, DrainIntervalMs);
}

// What capture preparation asks: whether consent handling is busy, must be
// waited for, and the wait itself.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <memory>

namespace {

// One waitUntilSettled: the hosts still awaited and the continuation, which
// the first of the possible ends takes.
struct SettleWait
{
    QSet<QString> awaited;
    // Turns false with the first awaited host that fails and stays so; the wait still goes on for
    // the remaining hosts.
    bool allSucceeded = true;
    std::function<void(bool)> done;
    // Context object of the wait's connections. Their lambdas share ownership of this struct, so
    // deleting the watcher releases it as well.
    QObject *watcher = nullptr;

    // Can be reached several times, by the last host, a URL change or a destroyed view. An empty
    // done marks a wait that is already over.
    void finish(bool settled)
    {
        if (!done)
            return;
        const std::function<void(bool)> continuation = std::move(done);
        // A moved-from std::function has no guaranteed state, so it is emptied explicitly. This
        // happens before the continuation runs, because that may cause further signals while the
        // watcher still exists.
        done = nullptr;
        watcher->deleteLater(); // and with it the other connections
        continuation(settled);
    }
};

} // namespace

// Attempts are kept per host, so two views on the same host both count as active while one attempt
// runs. The view must not be null.
bool CookieConsentController::hasActiveAttempt(const QQuickWebEngineView *view) const
{
    const QString host = consentHostOf(view->url());
    return !host.isEmpty() && m_attempts.contains(host);
}

// More than a query: for views that are not loading it also starts a search that is due, so that
// the answer includes it.
bool CookieConsentController::isBusy(const QList<QQuickWebEngineView *> &views)
{
    if (m_action == 0 || m_shutDown)
        return false;
    bool busy = false;
    for (QQuickWebEngineView *view : views) {
        if (!view)
            continue;
        // A loading view counts as busy, but its search waits until the document is there.
        if (view->isLoading()) {
            busy = true;
            continue;
        }
        m_loadingViews.remove(view);
        startHostSearch(view);
        busy = hasActiveAttempt(view) || busy;
    }
    return busy;
}

// Unlike isBusy it ignores loading, and it also answers true for a host that has failed, so that
// the caller goes on to waitUntilSettled and learns of the failure there.
bool CookieConsentController::needsSettleWait(const QList<QQuickWebEngineView *> &views)
{
    if (m_action == 0 || m_shutDown)
        return false;
    bool needed = false;
    for (QQuickWebEngineView *view : views) {
        if (!view)
            continue;
        startHostSearch(view);
        needed = hasActiveAttempt(view) || m_failedHosts.contains(consentHostOf(view->url()))
                 || needed;
    }
    return needed;
}

// Calls done at once if there is nothing to wait for, so a caller must be ready for it before this
// method returns.
void CookieConsentController::waitUntilSettled(const QList<QQuickWebEngineView *> &views,
                                               std::function<void(bool)> done)
{
    if (m_shutDown || m_action == 0) {
        // With handling switched off there is nothing to settle, which is a success; after
        // shutdown the answer is false.
        done(!m_shutDown);
        return;
    }
    const auto wait = std::make_shared<SettleWait>();
    bool reportedFailure = false;
    for (QQuickWebEngineView *view : views) {
        if (!view)
            continue;
        startHostSearch(view);
        const QString host = consentHostOf(view->url());
        if (!host.isEmpty() && m_attempts.contains(host))
            wait->awaited.insert(host);
        // The removal comes first so that it runs for each view. It uses up the failure, which is
        // thus reported once; for two views on one failed host the second removal gives false, and
        // the old value keeps the result true.
        reportedFailure = m_failedHosts.remove(host) || reportedFailure;
    }
    // An earlier failure ends the wait immediately, even if other hosts are still being handled.
    if (reportedFailure || wait->awaited.isEmpty()) {
        done(!reportedFailure);
        return;
    }
    wait->done = std::move(done);
    wait->watcher = new QObject(this);
    connect(this, &CookieConsentController::hostFinished, wait->watcher,
            [this, wait](const QString &host, bool success) {
                if (!wait->awaited.remove(host))
                    return;
                // This wait delivers the result itself, so the failure must not remain for the
                // next caller.
                m_failedHosts.remove(host);
                wait->allSucceeded = wait->allSucceeded && success;
                if (wait->awaited.isEmpty())
                    wait->finish(wait->allSucceeded);
            });
    for (QQuickWebEngineView *view : views) {
        if (!view)
            continue;
        // Keeps the URL from the start of the wait: a signal that leaves it unchanged is ignored,
        // a real change ends the wait as not settled.
        connect(view, &QQuickWebEngineView::urlChanged, wait->watcher,
                [wait, view, url = view->url()] {
                    if (view->url() != url)
                        wait->finish(false);
                });
        connect(view, &QObject::destroyed, wait->watcher, [wait] { wait->finish(false); });
    }
}

/*
 * Wraps one web view and a consent controller so that a test can load a page and wait for what the
 * controller reports. Two spies record the controller's signals from construction on, and
 * askSettled() counts answers in the fixture itself. The waits compare these totals with the
 * wanted count, so they span several loads.
 */
#include "consentviewfixture.h"

#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "platformhosts.h"
#include "signalwait.h"

// The spies are connected before the view is attached, so signals from the attaching on are
// recorded.
ConsentViewFixture::ConsentViewFixture(CookieConsentController *controller)
    : clicks(controller, &CookieConsentController::clicked),
      finished(controller, &CookieConsentController::hostFinished),
      m_controller(controller)
{
    controller->attachView(m_view.item());
}

QQuickWebEngineView *ConsentViewFixture::view() const
{
    return m_view.item();
}

QList<QQuickWebEngineView *> ConsentViewFixture::views() const
{
    return {m_view.item()};
}

bool ConsentViewFixture::load(const QString &host, const QString &path)
{
    return load(PlatformHosts::url(host, path));
}

bool ConsentViewFixture::load(const QUrl &url)
{
    return m_view.load(url);
}

bool ConsentViewFixture::waitForFinished(int count, int timeoutMs)
{
    // count is a total: with one host already finished, 2 waits for one more.
    return SignalWait::until(m_controller, &CookieConsentController::hostFinished,
                             [this, count] { return finished.size() >= count; }, timeoutMs);
}

bool ConsentViewFixture::waitForClicks(int count, int timeoutMs)
{
    return SignalWait::until(m_controller, &CookieConsentController::clicked,
                             [this, count] { return clicks.size() >= count; }, timeoutMs);
}

void ConsentViewFixture::askSettled()
{
    // The callback writes to this object, so the fixture must still exist when the answer comes.
    m_controller->waitUntilSettled(views(), [this](bool settled) {
        ++m_settleAnswers;
        m_lastSettleAnswer = settled;
    });
}

// The answer comes from hostFinished or from a view's change: a timer drives the checks.
bool ConsentViewFixture::waitForSettleAnswers(int count, int timeoutMs)
{
    QTimer poll;
    poll.start(100);
    return SignalWait::until(&poll, &QTimer::timeout,
                             [this, count] { return m_settleAnswers >= count; }, timeoutMs);
}

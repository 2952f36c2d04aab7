/*
 * Stands in for the consent controller without touching a page: construction, attached views and
 * shutdowns are noted in the BrowserHarness singleton, and the waiting methods answer at once that
 * nothing is pending. Code that waits for consent to settle therefore goes straight on.
 */
#include "pagepreparation/cookieconsentcontroller.h"

#include "browserharness.h"

// Tests emit clicked on the recorded controller themselves.
CookieConsentController::CookieConsentController(int action, Quillon *,
                                                 const ConsentRuleLocations &, int,
                                                 QObject *parent)
    : QObject(parent)
{
    // Both appends run in the same constructor, so a controller and its action are added as a
    // pair.
    BrowserHarness::instance().consentControllers.append(this);
    BrowserHarness::instance().consentActions.append(action);
}

CookieConsentController::~CookieConsentController() = default;

void CookieConsentController::attachView(QObject *view)
{
    BrowserHarness::instance().consentViews.append(view);
}

void CookieConsentController::shutdown()
{
    ++BrowserHarness::instance().consentShutdowns;
}

bool CookieConsentController::needsSettleWait(const QList<QQuickWebEngineView *> &)
{
    return false;
}

void CookieConsentController::waitUntilSettled(const QList<QQuickWebEngineView *> &,
                                               std::function<void(bool)> done)
{
    // The callback runs before this call returns, so the caller's state must be ready beforehand.
    // An empty callback is skipped, since calling an empty std::function throws.
    if (done)
        done(true);
}

bool CookieConsentController::isBusy(const QList<QQuickWebEngineView *> &) const
{
    return false;
}

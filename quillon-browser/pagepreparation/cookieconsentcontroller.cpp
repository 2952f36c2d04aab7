/*
 * Answers consent queries without touching a page: no view is ever busy or in need of a wait, and
 * the constructor only logs a warning.
 */
#include "cookieconsentcontroller.h"

#include <QDebug>

CookieConsentController::CookieConsentController(int, Quillon *, const ConsentRuleLocations &, int,
                                                 QObject *parent)
    : QObject(parent)
{
    qWarning().noquote() << "Automatic cookie consent is not available in this build";
}

CookieConsentController::~CookieConsentController() = default;

void CookieConsentController::attachView(QObject *) {}

void CookieConsentController::shutdown() {}

bool CookieConsentController::needsSettleWait(const QList<QQuickWebEngineView *> &)
{
    return false;
}

void CookieConsentController::waitUntilSettled(const QList<QQuickWebEngineView *> &,
                                               std::function<void(bool)> done)
{
    // The callback runs inside this call, before it returns, and reports "not settled"; an empty
    // function is skipped because calling it would throw.
    if (done)
        done(false);
}

bool CookieConsentController::isBusy(const QList<QQuickWebEngineView *> &) const
{
    return false;
}

/*
 * Builds the engine, scrapper and crawler in one step and the consent controller in another,
 * passes the controller object to each, and hands them out as plain pointers, so create() has to
 * come before the accessors are of use.
 */
#include "controller/captureengineparts.h"

#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "controller/capture/enginecallbacks.h"
#include "osint/scrapper.h"

void CaptureEngineParts::create(const QString &dataFolder, SessionInfo *session,
                                QObject *controller)
{
    m_captureEngine = new Vevovovir(dataFolder, onFinishingText, onPageSource, onCapturedImage,
                                    onCaptureStarting, onSourceUpdate, session, controller);
    m_scrapper = new Scrapper(controller);
    m_crawler = new Crawler(controller);
}

// Kept apart from create() so that a session can run without consent handling; callers of
// cookieConsent() have to allow for null.
void CaptureEngineParts::createCookieConsent(int action,
                                             const ConsentRulePackage::Locations &locations,
                                             QObject *controller)
{
    m_cookieConsent = new CookieConsentController(action, controller, locations, 0);
}

Vevovovir *CaptureEngineParts::captureEngine() const
{
    return m_captureEngine;
}

Scrapper *CaptureEngineParts::scrapper() const
{
    return m_scrapper;
}

Crawler *CaptureEngineParts::crawler() const
{
    return m_crawler;
}

CookieConsentController *CaptureEngineParts::cookieConsent() const
{
    return m_cookieConsent;
}

#pragma once

#include "rulepackage/consentrulepackage.h"

#include <QString>

class CookieConsentController;
class Crawler;
class QObject;
class Scrapper;
class SessionInfo;
class Vevovovir;

// The page capture engine of an acquisition and its companions: the social
// scraper, the crawler and, in a web acquisition, the automatic cookie
// consent. All null in a review. The objects are children of the controller
// given to create, which the engine hands back to its callbacks.
class CaptureEngineParts
{
public:
    // The engine, the scraper and the crawler; once, for an acquisition.
    void create(const QString &dataFolder, SessionInfo *session, QObject *controller);
    // action as CookieConsentController takes it; once, for a web acquisition.
    void createCookieConsent(int action, const ConsentRulePackage::Locations &locations,
                             QObject *controller);

    Vevovovir *captureEngine() const;
    Scrapper *scrapper() const;
    Crawler *crawler() const;
    CookieConsentController *cookieConsent() const;

private:
    Vevovovir *m_captureEngine = nullptr;
    Scrapper *m_scrapper = nullptr;
    Crawler *m_crawler = nullptr;
    CookieConsentController *m_cookieConsent = nullptr;
};

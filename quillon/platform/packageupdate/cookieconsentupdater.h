#pragma once

#include "platform/packageupdate/packageupdater.h"

#include "rulepackage/consentrulepackage.h"

// Keeps the cookie-consent package cache current ("cookie-consent/latest.json"
// of the content service).
class CookieConsentUpdater : public PackageUpdater
{
    Q_OBJECT

public:
    CookieConsentUpdater(ConsentRulePackage::Locations locations, const QUrl &baseUrl,
                         QObject *parent, QNetworkAccessManager *network, int timeoutMs);
};

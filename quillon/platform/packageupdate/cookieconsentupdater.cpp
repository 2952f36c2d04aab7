#include "cookieconsentupdater.h"

#include "platform/packageupdate/packageupdaterkind.h"

namespace {

PackageUpdater::Kind consentKind()
{
    return PackageUpdaterKind::make<ConsentRulePackage::Result>(
        PackageUpdater::Texts::of(QStringLiteral("cookie-consent"), QStringLiteral("Cookie consent"),
                                  QStringLiteral("Consent"), QStringLiteral("consent")),
        ConsentRulePackage::loadPreferred, ConsentRulePackage::installToCache,
        ConsentRulePackage::parseIndex, ConsentRulePackage::validate);
}

} // namespace

CookieConsentUpdater::CookieConsentUpdater(ConsentRulePackage::Locations locations,
                                           const QUrl &baseUrl, QObject *parent,
                                           QNetworkAccessManager *network, int timeoutMs)
    : PackageUpdater(consentKind(), std::move(locations), baseUrl, parent, network, timeoutMs)
{
}

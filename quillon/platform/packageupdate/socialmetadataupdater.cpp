/*
 * Sets up a PackageUpdater for the social metadata package: socialKind() bundles the texts and
 * package functions, and the constructor hands that bundle to the base class.
 */
#include "socialmetadataupdater.h"

#include "platform/packageupdate/packageupdaterkind.h"

namespace {

PackageUpdater::Kind socialKind()
{
    return PackageUpdaterKind::make<SocialMetadataPackage::Result>(
        PackageUpdater::Texts::of(QStringLiteral("social-metadata"), QStringLiteral("Social metadata"),
                                  QStringLiteral("Social metadata"), QStringLiteral("social metadata")),
        SocialMetadataPackage::loadPreferred, SocialMetadataPackage::installToCache,
        SocialMetadataPackage::parseIndex, SocialMetadataPackage::validate);
}

} // namespace

// The locations are taken by value and moved into the base, so the parameter is spent once the
// base is initialised.
SocialMetadataUpdater::SocialMetadataUpdater(SocialMetadataPackage::Locations locations,
                                             const QUrl &baseUrl, QObject *parent,
                                             QNetworkAccessManager *network, int timeoutMs)
    : PackageUpdater(socialKind(), std::move(locations), baseUrl, parent, network, timeoutMs)
{
}

#pragma once

#include "platform/packageupdate/packageupdater.h"

#include "socialmetadatapackage/socialmetadatapackage.h"

// Keeps the social-metadata package cache current
// ("social-metadata/latest.json" of the content service).
class SocialMetadataUpdater : public PackageUpdater
{
    Q_OBJECT

public:
    SocialMetadataUpdater(SocialMetadataPackage::Locations locations, const QUrl &baseUrl,
                          QObject *parent, QNetworkAccessManager *network, int timeoutMs);
};

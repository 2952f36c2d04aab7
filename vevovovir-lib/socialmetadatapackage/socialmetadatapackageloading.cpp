// Reading a social-metadata package folder and choosing between cache and seed.
#include "socialmetadatapackage.h"

#include "rulepackage/packageselection.h"

namespace SocialMetadataPackage {

Result loadFromDirectory(const QString &directory, const QString &sevenZipLibraryPath)
{
    return PackageSelection::loadDirectory<Result>(
        directory, sevenZipLibraryPath, PackageKind::socialMetadata(),
        QStringLiteral("Unsafe or absent social metadata package directory"), validate);
}

Result loadPreferred(const Locations &locations)
{
    return PackageSelection::loadPreferred<Result>(
        locations, loadFromDirectory,
        QStringLiteral("No valid external social-metadata package; restore the social metadata "
                       "seed or update online"));
}

} // namespace SocialMetadataPackage

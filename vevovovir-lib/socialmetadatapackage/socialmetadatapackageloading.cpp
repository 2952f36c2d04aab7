// Reading a social-metadata package folder and choosing between cache and seed.
#include "socialmetadatapackage.h"

#include "rulepackage/packageselection.h"

namespace SocialMetadataPackage {

Result loadFromDirectory(const QString &directory, const QString &sevenZipLibraryPath)
{
    return PackageSelection::loadDirectory<Result>(
        directory, sevenZipLibraryPath, PackageKind::socialMetadata(),
        QStringLiteral("Unsafe or absent social metadata package directory"), parseIndex,
        validate);
}

Result loadPreferred(const Locations &locations)
{
    const Result cache = loadFromDirectory(locations.cacheDirectory, locations.sevenZipLibraryPath);
    const Result seed = loadFromDirectory(locations.seedDirectory, locations.sevenZipLibraryPath);
    return PackageSelection::choosePreferred(
        cache, seed, !locations.cacheDirectory.isEmpty(),
        QStringLiteral("No valid external social-metadata package; restore the social metadata "
                       "seed or update online"));
}

} // namespace SocialMetadataPackage

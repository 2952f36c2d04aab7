// Reading a cookie-consent package folder and choosing between cache and seed.
#include "consentrulepackage.h"

#include "rulepackage/packageselection.h"

namespace ConsentRulePackage {

// install() calls this on the cache folder alone, so a matching seed does not count as already
// installed.
Result loadFromDirectory(const QString &directory, const QString &sevenZipLibraryPath)
{
    return PackageSelection::loadDirectory<Result>(
        directory, sevenZipLibraryPath, PackageKind::consent(),
        QStringLiteral("Unsafe or absent consent package directory"), validate);
}

// The package returned here is the one whose version and hash install() compares with the new
// package before writing anything.
Result loadPreferred(const Locations &locations)
{
    return PackageSelection::loadPreferred<Result>(
        locations, loadFromDirectory,
        QStringLiteral("No valid external cookie-consent package; restore the consent seed or "
                       "update online"));
}

} // namespace ConsentRulePackage

// Installing a cookie-consent package into the per-user cache.
#include "consentrulepackage.h"

#include "rulepackage/packageinstallation.h"

namespace ConsentRulePackage {

namespace {

// Built on the first call and kept, holding a reference to the equally long-lived
// PackageKind::consent().
const PackageInstallation::Kind<Result> &installationKind()
{
    // The texts fill Messages by position, so their order must match that struct. The empty last
    // member makes install() skip its archiveConflict branch: other bytes already at the archive
    // path are replaced. A function there would also need a text in the eighth slot, since
    // installToCache() reads an empty refusal as success.
    static const PackageInstallation::Kind<Result> kind{
        PackageKind::consent(),
        {QStringLiteral("Refusing absent consent cache update"),
         QStringLiteral("Refusing incomplete consent cache update"),
         QStringLiteral("Cannot create safe consent cache"),
         QStringLiteral("Unsafe consent cache lock"),
         QStringLiteral("Consent cache is busy; retry on next startup"),
         QStringLiteral("A newer consent package is already available; no downgrade"),
         QStringLiteral("Same-version consent hash conflict; no replacement"),
         QString(),
         QStringLiteral("Cannot write consent cache archive; previous index retained"),
         QStringLiteral("Cannot activate consent cache index; previous index retained")},
        validate,
        loadPreferred,
        loadFromDirectory,
        {}};
    return kind;
}

} // namespace

bool installToCache(const QSharedPointer<const Package> &package, const Locations &locations,
                    QString *message)
{
    return PackageInstallation::installToCache(package, locations, installationKind(), message);
}

} // namespace ConsentRulePackage

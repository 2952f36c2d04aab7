/*
 * Builds the limits for the two package kinds. The same policy object serves the raw directory
 * check and the comparison with 7-Zip's listing, so a changed bound or path rule takes effect in
 * both.
 */
#include "zipextractionpolicy.h"

#include "rulepackage/packagepaths.h"

namespace {

const QString manifestName = QStringLiteral("manifest.json");

} // namespace

ZipExtractionPolicy ZipExtractionPolicy::consent()
{
    ZipExtractionPolicy policy;
    // 16 MiB packed and 32 MiB unpacked; below, a single entry may have 2 MiB, the manifest 512
    // KiB.
    policy.maxArchiveBytes = 16777216;
    policy.maxTotalBytes = 33554432;
    policy.maxEntries = 1024;
    policy.isAllowedPath = isAllowedConsentPath;
    policy.maxEntryBytes = [](const QString &path) -> qint64 {
        return path == manifestName ? 524288 : 2097152;
    };
    policy.kindLabel = QStringLiteral("cookie-consent");
    policy.directoryError = QStringLiteral("Unsafe or unsupported consent ZIP directory");
    return policy;
}

ZipExtractionPolicy ZipExtractionPolicy::socialMetadata()
{
    ZipExtractionPolicy policy;
    policy.maxArchiveBytes = 524288;
    // Exactly the sum of the two entry bounds, 65536 + 262144, so raising either one calls for
    // raising this too.
    policy.maxTotalBytes = 327680;
    // One for each of the two names allowed below.
    policy.maxEntries = 2;
    policy.isAllowedPath = [](const QString &path) {
        return path == manifestName || path == QLatin1String("rules.json");
    };
    policy.maxEntryBytes = [](const QString &path) -> qint64 {
        return path == manifestName ? 65536 : 262144;
    };
    policy.kindLabel = QStringLiteral("social-metadata");
    policy.directoryError = QStringLiteral("Unsafe or unsupported social-metadata ZIP directory");
    return policy;
}

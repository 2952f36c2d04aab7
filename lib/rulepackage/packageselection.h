#pragma once

#include "rulepackage/packagefiles.h"
#include "rulepackage/packagekind.h"
#include "rulepackage/packageresult.h"
#include "rulepackage/packageversion.h"

#include <QDir>
#include <QSharedPointer>
#include <QString>

#include <type_traits>

// Reading one package folder and choosing between the per-user cache and the
// seed, the same for both package kinds. `Result` is a kind's result type (a
// shared pointer `package` to a record with `version`, `sha256` and `directory`,
// and a `message`).
namespace PackageSelection {

// Reads "latest.json" and the archive it names from `directory` without
// following links and validates them; a package carries `directory` unchanged.
template <typename Result, typename Validate>
Result loadDirectory(const QString &directory, const QString &sevenZipLibraryPath,
                     const PackageKind &kind, const QString &unsafeDirectoryMessage,
                     Validate validate)
{
    Result result;
    if (directory.isEmpty() || !pathHasNoLinkedAncestor(directory)) {
        result.message = unsafeDirectoryMessage;
        return result;
    }
    const QDir folder(directory);
    const QByteArray indexBytes = readBoundedFile(folder.filePath(QStringLiteral("latest.json")),
                                                  65536);
    const PackageKind::Index index = kind.parseIndex(indexBytes, &result.message);
    if (!index.valid)
        return result;
    // The index names the archive after its checked version, so the name stays
    // inside the folder.
    const QByteArray archive = readBoundedFile(folder.filePath(index.archiveFileName),
                                               kind.maxArchiveBytes());
    result = validate(indexBytes, archive, sevenZipLibraryPath);
    if (result.package) {
        using Package = std::remove_const_t<typename decltype(result.package)::Type>;
        auto located = QSharedPointer<Package>::create(*result.package);
        located->directory = directory;
        result.package = located;
    }
    return result;
}

// The package to use of the cache's and the seed's load, with the notice or
// refusal that goes with the choice; the loads' own messages are dropped.
// `loadDirectory(directory, sevenZipLibraryPath)` is the kind's loader.
template <typename Result, typename LoadDirectory>
Result loadPreferred(const PackageLocations &locations, LoadDirectory loadDirectory,
                     const QString &noPackageMessage)
{
    const Result cache = loadDirectory(locations.cacheDirectory, locations.sevenZipLibraryPath);
    const Result seed = loadDirectory(locations.seedDirectory, locations.sevenZipLibraryPath);
    const bool cacheConfigured = !locations.cacheDirectory.isEmpty();
    Result chosen;
    if (cache.package && seed.package) {
        const int order = compareVersions(cache.package->version, seed.package->version);
        chosen.package = order < 0 ? seed.package : cache.package;
        if (order == 0 && cache.package->sha256 != seed.package->sha256)
            chosen.message = QStringLiteral(
                "Same-version cache/seed hash conflict; valid immutable cache retained");
    } else if (cache.package) {
        chosen.package = cache.package;
    } else if (seed.package) {
        chosen.package = seed.package;
        if (cacheConfigured)
            chosen.message = QStringLiteral("Cache unavailable/invalid; external seed selected");
    } else {
        chosen.message = noPackageMessage;
    }
    return chosen;
}

} // namespace PackageSelection

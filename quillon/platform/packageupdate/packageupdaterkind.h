#pragma once

#include "platform/packageupdate/packageupdater.h"

// A package kind's updater functions from its package namespace's
// loadPreferred, installToCache, parseIndex and validate.
namespace PackageUpdaterKind {

template <typename Result>
PackageUpdater::Outcome outcomeOf(const Result &result)
{
    PackageUpdater::Outcome outcome;
    outcome.message = result.message;
    if (result.package) {
        outcome.version = result.package->version;
        outcome.sha256 = result.package->sha256;
        outcome.directory = result.package->directory;
    }
    return outcome;
}

template <typename Result, typename LoadPreferred, typename Install, typename ParseIndex,
          typename Validate>
PackageUpdater::Kind make(const PackageUpdater::Texts &texts, LoadPreferred loadPreferred,
                          Install install, ParseIndex parseIndex, Validate validate)
{
    PackageUpdater::Kind kind;
    kind.texts = texts;
    // A cache that refuses the selection leaves it selected, with the reason.
    kind.selectAndSeed = [loadPreferred, install](const PackageLocations &locations) {
        Result result = loadPreferred(locations);
        QString refusal;
        if (result.package && !install(result.package, locations, &refusal))
            result.message += QLatin1Char(' ') + refusal;
        return outcomeOf(result);
    };
    kind.parseIndex = [parseIndex](const QByteArray &bytes, QString *version, QString *sha256,
                                   QString *archiveName, qint64 *archiveSize, QString *message) {
        const auto index = parseIndex(bytes, message);
        *version = index.version;
        *sha256 = index.archiveSha256;
        *archiveName = index.archiveFileName;
        *archiveSize = index.archiveSize;
        return index.valid;
    };
    kind.validateAndInstall = [validate, install](const PackageLocations &locations,
                                                  const QByteArray &index,
                                                  const QByteArray &archive) {
        Result result = validate(index, archive, locations.sevenZipLibraryPath);
        if (result.package && !install(result.package, locations, &result.message))
            result.package.reset();
        return outcomeOf(result);
    };
    return kind;
}

} // namespace PackageUpdaterKind

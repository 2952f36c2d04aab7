#pragma once

#include "norvalib_global.h"

#include "rulepackage/packagefiles.h"
#include "rulepackage/packagekind.h"
#include "rulepackage/packageresult.h"
#include "rulepackage/packageversion.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

// Making a validated package the current one of a kind's per-user cache, the
// same for both package kinds. The archive is written before the index that
// names it and each through a save file, so a selection running meanwhile
// sees the old package or the new one; a refusal writes nothing, except that
// an archive written before a failed index write stays beside the old index.
namespace PackageInstallation {

// The one-line refusals of a kind, in the order the checks run.
struct Messages
{
    QString absent;
    QString incomplete;
    QString unsafeDirectory;
    QString unsafeLock;
    QString busy;
    QString downgrade;
    QString hashConflict;
    QString archiveConflict; // a different valid archive of the version already there
    QString archiveWrite;
    QString indexWrite;
};

// Why the cache lock was not taken: none (taken), a link in its place, or
// another installation holding it.
enum class LockRefusal { None, Unsafe, Busy };

// Takes ".update.lock" in the folder without waiting; a lock whose process
// ended, or older than the facility's stale age, is taken over. The lock is
// released (its file removed) when the returned object goes.
NORVALIB_EXPORT std::unique_ptr<QLockFile> takeCacheLock(const QString &directory,
                                                         LockRefusal *refusal);

template <typename Result>
using Package = typename std::remove_const_t<typename decltype(Result::package)::Type>;

// What a kind brings to the installation. `isOtherValidArchive` (may be empty)
// tells whether bytes already at the archive path, differing from the
// package's, are themselves a valid archive of the package's version.
template <typename Result>
struct Kind
{
    const PackageKind &kind;
    Messages messages;
    std::function<Result(const QByteArray &, const QByteArray &, const QString &)> validate;
    std::function<Result(const PackageLocations &)> loadPreferred;
    std::function<Result(const QString &, const QString &)> loadFromDirectory;
    std::function<bool(const Package<Result> &, const QByteArray &, const QString &)>
        isOtherValidArchive;
};

namespace Detail {

template <typename Record>
bool sameIdentity(const Record &left, const Record &right)
{
    return left.version == right.version && left.sha256 == right.sha256;
}

// The first refusal of the checks before anything is written; empty to go on.
template <typename Result>
QString refusalBeforeWriting(const Package<Result> &package, const PackageLocations &locations,
                             const Kind<Result> &kind)
{
    const Result current = kind.loadPreferred(locations);
    if (current.package) {
        const int order = compareVersions(current.package->version, package.version);
        if (order > 0)
            return kind.messages.downgrade;
        if (order == 0 && current.package->sha256 != package.sha256)
            return kind.messages.hashConflict;
    }
    return {};
}

template <typename Result>
QString install(const QSharedPointer<const Package<Result>> &package,
                const PackageLocations &locations, const Kind<Result> &kind)
{
    if (!package)
        return kind.messages.absent;
    const PackageKind::Index index = kind.kind.parseIndex(package->indexBytes);
    const Result again =
        kind.validate(package->indexBytes, package->archiveBytes, locations.sevenZipLibraryPath);
    if (!index.valid || !again.package || !sameIdentity(*again.package, *package))
        return kind.messages.incomplete;

    const QString directory = locations.cacheDirectory;
    if (directory.isEmpty() || !pathHasNoLinkedAncestor(directory) || !QDir().mkpath(directory))
        return kind.messages.unsafeDirectory;
    LockRefusal lockRefusal = LockRefusal::None;
    const std::unique_ptr<QLockFile> lock = takeCacheLock(directory, &lockRefusal);
    if (lockRefusal == LockRefusal::Unsafe)
        return kind.messages.unsafeLock;
    if (lockRefusal == LockRefusal::Busy)
        return kind.messages.busy;

    const QString refusal = refusalBeforeWriting(*package, locations, kind);
    if (!refusal.isEmpty())
        return refusal;
    const Result cached = kind.loadFromDirectory(directory, locations.sevenZipLibraryPath);
    if (cached.package && sameIdentity(*cached.package, *package))
        return {};

    const QDir folder(directory);
    const QString archivePath = folder.filePath(index.archiveFileName);
    const QByteArray existing = readBoundedFile(archivePath, kind.kind.maxArchiveBytes());
    if (existing != package->archiveBytes) {
        if (!existing.isEmpty() && kind.isOtherValidArchive
            && kind.isOtherValidArchive(*package, existing, locations.sevenZipLibraryPath))
            return kind.messages.archiveConflict;
        if (!writeFileAtomically(archivePath, package->archiveBytes))
            return kind.messages.archiveWrite;
    }
    if (!writeFileAtomically(folder.filePath(QStringLiteral("latest.json")), package->indexBytes))
        return kind.messages.indexWrite;
    return {};
}

} // namespace Detail

// True when the cache now holds the package as its current one (also when it
// already did); false with the kind's refusal in `message` (may be null).
template <typename Result>
bool installToCache(const QSharedPointer<const Package<Result>> &package,
                    const PackageLocations &locations, const Kind<Result> &kind,
                    QString *message)
{
    const QString refusal = Detail::install(package, locations, kind);
    if (message)
        *message = refusal;
    return refusal.isEmpty();
}

} // namespace PackageInstallation

/*
 * Guards a cache folder with a lock file, handing the caller either the held lock or null with the
 * reason in `refusal`.
 */
#include "packageinstallation.h"

#include <QLockFile>

namespace PackageInstallation {

std::unique_ptr<QLockFile> takeCacheLock(const QString &directory, LockRefusal *refusal)
{
    const QString path = QDir(directory).filePath(QStringLiteral(".update.lock"));
    if (isLinkOrJunction(QFileInfo(path))) {
        *refusal = LockRefusal::Unsafe;
        return nullptr;
    }
    auto lock = std::make_unique<QLockFile>(path);
    // Any failure to lock counts as Busy, a folder without write permission included.
    if (!lock->tryLock(0)) {
        *refusal = LockRefusal::Busy;
        return nullptr;
    }
    *refusal = LockRefusal::None;
    return lock;
}

} // namespace PackageInstallation

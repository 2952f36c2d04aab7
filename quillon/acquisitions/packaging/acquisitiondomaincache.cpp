#include "acquisitions/packaging/acquisitiondomaincache.h"

#include "foundation/safedirectory.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

namespace {

QMutex removalLock;

// The entry itself, not what a link points to; false when it does not exist.
bool entryStatus(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

bool exists(const QString &path)
{
    struct stat status;
    return entryStatus(path, &status);
}

// A symbolic link, or a folder on another device than its parent (a mount
// point, the nearest thing here to a junction).
bool isLinkOrMount(const QString &path)
{
    struct stat status;
    if (!entryStatus(path, &status))
        return false;
    if (S_ISLNK(status.st_mode))
        return true;
    struct stat parent;
    return S_ISDIR(status.st_mode) && entryStatus(QFileInfo(path).absolutePath(), &parent)
           && parent.st_dev != status.st_dev;
}

bool isPlainDirectory(const QString &path)
{
    struct stat status;
    return entryStatus(path, &status) && S_ISDIR(status.st_mode) && !isLinkOrMount(path);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The first linked entry below the folder, links not followed; empty when none.
QString firstLinkedEntry(const QString &folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (isLinkOrMount(entry))
            return entry;
    }
    return QString();
}

bool isEmptyFolder(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .isEmpty();
}

} // namespace

QString AcquisitionDomainCache::directory(const QString &acquisitionFolder)
{
    return QDir(acquisitionFolder).filePath(QStringLiteral("temp/domain"));
}

bool AcquisitionDomainCache::remove(const QString &acquisitionFolder, QString *error)
{
    const QMutexLocker locked(&removalLock);
    const QString root = normalizedAbsolutePath(acquisitionFolder);
    if (!ensureSafeDirectory(root, false, error))
        return false;
    const QString temporary = QDir(root).filePath(QStringLiteral("temp"));
    if (!exists(temporary))
        return true;
    if (!isPlainDirectory(temporary)) {
        setError(error,
                 QStringLiteral("Unsafe acquisition temporary directory: %1").arg(temporary));
        return false;
    }
    const QString domain = QDir(temporary).filePath(QStringLiteral("domain"));
    if (!exists(domain))
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // Case-sensitive: on this file system "Temp" is another folder.
    if (!isPlainDirectory(domain) || !normalizedAbsolutePath(domain).startsWith(prefix)) {
        setError(error, QStringLiteral("Unsafe acquisition domain cache: %1").arg(domain));
        return false;
    }
    const QString linked = firstLinkedEntry(domain);
    if (!linked.isEmpty()) {
        setError(error, QStringLiteral("Refusing to remove linked cache entry: %1").arg(linked));
        return false;
    }
    if (!QDir(domain).removeRecursively() || exists(domain)) {
        setError(error,
                 QStringLiteral("Could not remove acquisition domain cache: %1").arg(domain));
        return false;
    }
    if (isEmptyFolder(temporary))
        QDir().rmdir(temporary);
    if (error)
        error->clear();
    return true;
}

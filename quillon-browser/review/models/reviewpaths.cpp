/*
 * Normalises paths, compares them by text and reads the facts of a file system entry with one
 * statx call. The containment test never touches the disk, so both of its paths need the same
 * cleaning beforehand, and links and mount points take the separate look through pathFacts.
 */
#include "review/models/reviewpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The device of the folder holding path, or -1 when it cannot be told.
qint64 parentDevice(const QString &path)
{
    struct stat parent {};
    // The last segment is dropped, so /a/b asks for the device of /a.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (lstat(folder.constData(), &parent) != 0)
        return -1;
    return static_cast<qint64>(parent.st_dev);
}

} // namespace

QString normalizedReviewPath(const QString &path)
{
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(slashed);
}

bool isWithinFolder(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The closing slash keeps the match to whole segments: for /a/b, the path /a/b/c is inside and
    // /a/bc is not. A folder of "/" already has its slash.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

PathFacts pathFacts(const QString &path)
{
    PathFacts facts;
    struct statx entry {};
    const QByteArray name = QFile::encodeName(path);
    // When the call fails for whatever reason, the defaults are returned and exists stays false.
    if (statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE, &entry)
        != 0)
        return facts;
    facts.exists = true;
    facts.link = S_ISLNK(entry.stx_mode);
    facts.folder = S_ISDIR(entry.stx_mode);
    facts.regularFile = S_ISREG(entry.stx_mode);
    facts.size = static_cast<qint64>(entry.stx_size);
    // The mount-root attribute tells every mount point, a bind mount of a
    // folder of the same file system too, which keeps its device.
    if (entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        facts.mountPoint = entry.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    } else {
        const qint64 device =
            static_cast<qint64>(makedev(entry.stx_dev_major, entry.stx_dev_minor));
        const qint64 parent = parentDevice(path);
        facts.mountPoint = parent != -1 && parent != device;
    }
    return facts;
}

bool isLinkOrMountPoint(const QString &path)
{
    const PathFacts facts = pathFacts(path);
    return facts.link || facts.mountPoint;
}

#include "packagefiles.h"

#include "foundation/checkedsavefile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens without following a link that replaced the file after it was checked.
bool openRegularFile(const QString &path, QFile *file)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace

QByteArray readBoundedFile(const QString &path, qint64 maximum)
{
    const QFileInfo info(path);
    if (isLinkOrJunction(info) || !info.isFile() || !pathHasNoLinkedAncestor(info.absolutePath())
        || info.size() > maximum)
        return {};
    QFile file;
    if (!openRegularFile(path, &file))
        return {};
    const QByteArray bytes = file.read(maximum + 1);
    if (bytes.size() > maximum || !file.atEnd())
        return {};
    return bytes;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (isLinkOrJunction(QFileInfo(path)))
        return false;
    return CheckedSaveFile::replace(path, bytes);
}

bool isLinkOrJunction(const QFileInfo &info)
{
    // Linux has no junctions; a link to a folder is what one would be.
    return info.isSymLink();
}

bool pathHasNoLinkedAncestor(const QString &path)
{
    // Every prefix of the path as written: a cleaned path would let "link/." or
    // "link/.." step over the link without looking at it.
    const QString absolute = QDir::current().absoluteFilePath(path);
    QString prefix;
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        const QFileInfo entry(prefix);
        if (isLinkOrJunction(entry) || (entry.exists() && !entry.isDir()))
            return false;
    }
    return true;
}

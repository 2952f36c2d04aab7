#include "pathidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;
    bool operator==(const FileId &other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};

FileId fileId(const QString &path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino, true};
}

// The canonical path of the nearest existing ancestor (the path itself when
// it exists). The climb is textual on the uncleaned path, so that a ".."
// after a link is resolved by the file system, not by the text.
QString nearestExistingCanonical(const QString &path)
{
    QString current =
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    for (;;) {
        const QString canonical = QFileInfo(current).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QStringLiteral("/");
        current.truncate(slash);
    }
}

} // namespace

bool isPathInsideRoot(const QString &path, const QString &root)
{
    const FileId rootId = fileId(root);
    if (path.isEmpty() || !rootId.valid)
        return false;
    // Canonical: no link is left, so each textual parent is the real one.
    QString current = nearestExistingCanonical(path);
    for (;;) {
        if (fileId(current) == rootId)
            return true;
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return false;
        current = parent;
    }
}

bool isSameFile(const QString &first, const QString &second)
{
    return fileId(first) == fileId(second);
}

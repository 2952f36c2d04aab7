/*
 * Answers the path questions on which the cleanup decides what to delete or keep. normalizedPath
 * and the two comparisons at the end work on text alone, while the link, mount and directory tests
 * ask the file system, so their answers hold only for the moment of the call.
 */
#include "acquisitions/review/reviewpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

QString normalizedPath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QString();
    // cleanPath resolves ".." in the text without looking at links: "/a/../b" becomes "/b" even
    // when "/a" is a link.
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

namespace {

// Mount points as the kernel lists them, octal escapes ("\040") decoded. A
// bind mount of a folder of the same file system keeps its device number, so
// the list is asked too.
bool isListedMountPoint(const QString &canonicalPath)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression escape(QStringLiteral("\\\\([0-7]{3})"));
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        // The fifth space-separated field of a mountinfo line is the mount point, hence index 4;
        // shorter lines, such as the empty one after the last newline, are skipped.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        QString point = QFile::decodeName(fields.at(4));
        QRegularExpressionMatch match;
        while ((match = escape.match(point)).hasMatch())
            point.replace(match.capturedStart(), match.capturedLength(),
                          QChar(match.captured(1).toInt(nullptr, 8)));
        if (point == canonicalPath)
            return true;
    }
    return false;
}

} // namespace

bool isLinkOrMountPoint(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return true;
    if (!info.exists())
        return false;
    struct stat own = {};
    struct stat parent = {};
    // lstat describes the entry itself and not a link's target. When either call fails, the path
    // is reported as neither link nor mount point.
    if (::lstat(QFile::encodeName(info.absoluteFilePath()).constData(), &own) != 0
        || ::lstat(QFile::encodeName(info.absolutePath()).constData(), &parent) != 0)
        return false;
    return own.st_dev != parent.st_dev || isListedMountPoint(info.canonicalFilePath());
}

QString canonicalDirectory(const QString &path, MountPoint mountPoint)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isDir())
        return QString();
    if (mountPoint == MountPoint::Refused && isLinkOrMountPoint(path))
        return QString();
    return normalizedPath(info.canonicalFilePath());
}

bool isPathUnder(const QString &path, const QString &root)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    // The closing slash keeps siblings apart: "/a/bc" does not start with "/a/b/". The size test
    // rejects the root itself written with its slash. Both paths must already be normalized, as
    // ".." is not resolved here.
    const QString prefix = root.endsWith('/') ? root : root + '/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

bool isDatabaseOrSidecar(const QString &path, const QString &database)
{
    // The empty suffix covers the database itself; "main.db" thus also matches "MAIN.DB-wal".
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        if (path.compare(database + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

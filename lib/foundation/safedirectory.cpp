#include "foundation/safedirectory.h"
#include "foundation/erroroutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool lstatPath(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

} // namespace

QString normalizedAbsolutePath(const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

bool ensureSafeDirectory(const QString &path, bool create, QString *error)
{
    struct stat status
    {};
    const bool exists = !path.isEmpty() && lstatPath(path, &status);
    if (!exists && create && !path.isEmpty() && !QDir().mkpath(path)) {
        setError(error, QStringLiteral("Could not create directory: %1").arg(path));
        return false;
    }
    // lstat: a link to a directory is not one.
    if (path.isEmpty() || !lstatPath(path, &status) || !S_ISDIR(status.st_mode)) {
        setError(error, QStringLiteral("Unsafe or invalid directory: %1").arg(path));
        return false;
    }
    setError(error, QString());
    return true;
}

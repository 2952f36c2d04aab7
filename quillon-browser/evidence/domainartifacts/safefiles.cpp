#include "evidence/domainartifacts/safefiles.h"

#include "foundation/checkedsavefile.h"
#include "foundation/pathidentity.h"
#include "foundation/safedirectory.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 CopyBlockBytes = 64 * 1024;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool lstatPath(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0;
}

// The cache file, opened without following a link at its name, and only when
// it is a regular file: a link swapped in after the cache check reads nothing,
// and a pipe put there cannot block the open.
bool openRegularFileNoFollow(const QString &path, QFile &file, QString *error)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        setError(error, QStringLiteral("Could not open cached file %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        setError(error,
                 QStringLiteral("Could not open cached file %1: %2")
                     .arg(path, QStringLiteral("not a regular file")));
        return false;
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        setError(error,
                 QStringLiteral("Could not open cached file %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// Copies until the end of the source; the destination stays uncommitted.
bool copyBlocks(QFile &source, CheckedSaveFile &destination, const QString &cachePath,
                QString *error)
{
    for (;;) {
        const QByteArray block = source.read(CopyBlockBytes);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            setError(error, QStringLiteral("Could not read cached file %1: %2")
                                .arg(cachePath, source.errorString()));
            return false;
        }
        if (block.isEmpty())
            return true;
        if (destination.write(block) != block.size()) {
            setError(error, QStringLiteral("Could not write evidence file %1: %2")
                                .arg(destination.fileName(), destination.errorString()));
            return false;
        }
    }
}

} // namespace

// An existing child is judged by what it resolves to, so that a link placed at
// the destination cannot point out of the parent; one that does not exist yet
// by its folder. A dangling link resolves to nothing and is inside nothing.
bool isPathInside(const QString &child, const QString &parent)
{
    const QString childPath = normalizedAbsolutePath(child);
    const QString parentPath = normalizedAbsolutePath(parent);
    if (childPath.isEmpty() || parentPath.isEmpty() || childPath == parentPath)
        return false;
    struct stat status {};
    if (!lstatPath(childPath, &status))
        return isPathInsideRoot(QFileInfo(childPath).path(), parentPath);
    if (!QFileInfo::exists(childPath) || isSameFile(childPath, parentPath))
        return false;
    return isPathInsideRoot(childPath, parentPath);
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Could not open %1: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(error, QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("Could not commit %1: %2").arg(path, file.errorString()));
        return false;
    }
    setError(error, QString());
    return true;
}

bool copyCachedArtifact(const QString &cachePath, const QString &destinationPath,
                        QString *error)
{
    QFile source;
    if (!openRegularFileNoFollow(cachePath, source, error))
        return false;
    CheckedSaveFile destination(destinationPath);
    if (!destination.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Could not open evidence file %1: %2")
                            .arg(destinationPath, destination.errorString()));
        return false;
    }
    if (!copyBlocks(source, destination, cachePath, error)) {
        destination.cancelWriting();
        return false;
    }
    if (!destination.commit()) {
        setError(error, QStringLiteral("Could not commit evidence file %1: %2")
                            .arg(destinationPath, destination.errorString()));
        return false;
    }
    setError(error, QString());
    return true;
}

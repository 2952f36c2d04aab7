/*
 * Moves a file or folder with renameat2 under its no-replace flag, and falls back to a hard link
 * plus unlink when the call is refused as invalid or not implemented.
 */
#include "foundation/noreplacerename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// For file systems without RENAME_NOREPLACE: link(2) refuses an existing
// target just as atomically; the source name is dropped afterwards.
int linkThenUnlink(const char *from, const char *to)
{
    if (::link(from, to) != 0)
        return -1;
    if (::unlink(from) != 0) {
        // The source name could not be dropped, so the new link is taken back; that unlink may
        // change errno, and the caller reports the first cause.
        const int saved = errno;
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

} // namespace

bool renameWithoutReplacing(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                             RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        result = linkThenUnlink(source.constData(), target.constData());
    if (result == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

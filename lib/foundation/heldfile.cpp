#include "foundation/heldfile.h"

#include "foundation/noreplacerename.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameInode(const struct stat &held, const QString &path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode)
           && entry.st_dev == held.st_dev && entry.st_ino == held.st_ino;
}

} // namespace

namespace HeldFile {

QString identity(const QFile &file)
{
    const int descriptor = file.handle();
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return {};
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(quint64(status.st_dev))
        .arg(quint64(status.st_ino))
        .arg(qint64(status.st_size))
        .arg(qint64(status.st_mtim.tv_sec))
        .arg(qint64(status.st_mtim.tv_nsec));
}

bool openBound(QFile &file, const QString &path)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

bool removeHeld(QFile &file, const QString &path)
{
    struct stat held {};
    if (file.handle() < 0 || ::fstat(file.handle(), &held) != 0)
        return false;
    const QString parked = QFileInfo(path).absolutePath() + QStringLiteral("/.removing-")
                           + QUuid::createUuid().toString(QUuid::Id128);
    if (!renameWithoutReplacing(path, parked, nullptr))
        return false;
    if (!sameInode(held, parked)) {
        renameWithoutReplacing(parked, path, nullptr);
        return false;
    }
    if (::unlink(QFile::encodeName(parked).constData()) != 0) {
        renameWithoutReplacing(parked, path, nullptr);
        return false;
    }
    file.close();
    return true;
}

} // namespace HeldFile

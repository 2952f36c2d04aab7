/*
 * Gives a test a tiny disk that it can fill to the last page and free again. The constructor takes
 * the steps in a fixed order (folder, own mount namespace, private propagation, tmpfs) and stops
 * at the first failure, leaving its reason. The other methods work on the folder's path and do not
 * check for the mount, so ask available() before any of them. The filler is an ordinary file in
 * that folder, which the listing hides.
 */
#include "fullfilesystem.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

const QString FillerName = QStringLiteral(".filler");

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
QString systemError(const char *call)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

FullFileSystem::FullFileSystem(const QByteArray &size)
{
    if (!m_folder.isValid()) {
        m_reason = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    // Nothing here returns to the earlier namespace; the destructor takes away only the tmpfs.
    if (unshare(CLONE_NEWNS) != 0) {
        m_reason = systemError("unshare(CLONE_NEWNS)");
        return;
    }
    // The tmpfs must not propagate to the namespace left behind.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_reason = systemError("making the mounts private");
        return;
    }
    const QByteArray point = QFile::encodeName(m_folder.path());
    const QByteArray options = "size=" + size;
    if (mount("tmpfs", point.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_reason = systemError("mounting a tmpfs");
        return;
    }
    m_mounted = true;
}

FullFileSystem::~FullFileSystem()
{
    // The folder below is removed only once the mount is gone.
    if (m_mounted)
        umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool FullFileSystem::available() const
{
    return m_mounted;
}

QString FullFileSystem::reason() const
{
    return QStringLiteral("Needs a private mount namespace with a tmpfs (root, unshare): %1")
        .arg(m_reason);
}

QString FullFileSystem::filePath(const QString &name) const
{
    return m_folder.filePath(name);
}

QStringList FullFileSystem::entries() const
{
    QStringList names =
        QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(FillerName);
    return names;
}

// Writes pages until one does not fit, then cuts the filler back by spare. With 4 KiB pages an
// empty 64k mount takes 65536 bytes; fill(4096) cuts that to 61440 and frees one page. fill(5000)
// leaves 60536 bytes, which still occupy 15 pages, so again only 4096 bytes come free. If no more
// than spare was available, it returns false and the filler stays.
bool FullFileSystem::fill(qint64 spare)
{
    QFile filler(fillerPath());
    // Unbuffered makes the write itself report the full disk instead of a later flush. Opening
    // also truncates a filler left from an earlier call.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    const qint64 size = filler.size();
    filler.close();
    return size > spare && QFile::resize(fillerPath(), size - spare);
}

void FullFileSystem::release()
{
    QFile::remove(fillerPath());
}

void FullFileSystem::empty()
{
    QDir folder(m_folder.path());
    // Only files are listed, so sub-folders and what they hold stay.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

QString FullFileSystem::fillerPath() const
{
    return m_folder.filePath(FillerName);
}

#include "bindmount.h"

#include <QFile>
#include <QFileInfo>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

QString systemError(const char *call)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
}

// The namespace of the whole process, entered at the first mount.
QString enterPrivateNamespace()
{
    static const QString failure = []() -> QString {
        if (unshare(CLONE_NEWNS) != 0)
            return systemError("unshare(CLONE_NEWNS)");
        // Nothing mounted here may propagate to the namespace left behind.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return systemError("making the mounts private");
        return {};
    }();
    return failure;
}

} // namespace

BindMount::BindMount(const QString &source, const QString &target)
    : m_target(target)
{
    m_reason = enterPrivateNamespace();
    if (!m_reason.isEmpty())
        return;
    if (mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(),
              nullptr, MS_BIND, nullptr)
        != 0) {
        m_reason = systemError("bind mount");
        return;
    }
    m_mounted = true;
}

BindMount::~BindMount()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_target).constData(), MNT_DETACH);
}

bool BindMount::available() const
{
    return m_mounted;
}

QString BindMount::reason() const
{
    return QStringLiteral("Needs a private mount namespace for a bind mount (root, unshare): %1")
        .arg(m_reason);
}

QString sizeMisreportingFile()
{
    for (const char *path : {"/sys/kernel/uevent_seqnum", "/sys/kernel/profiling"}) {
        const QFileInfo file(QString::fromLatin1(path));
        if (file.isFile() && file.size() == 4096)
            return file.filePath();
    }
    return {};
}

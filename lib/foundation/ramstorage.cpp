#include "foundation/ramstorage.h"

#include <QFileInfo>

#include <sys/vfs.h>

namespace {
// From linux/magic.h, spelt out so that no kernel header is needed.
constexpr unsigned long TmpfsMagic = 0x01021994UL;
constexpr unsigned long RamfsMagic = 0x858458f6UL;
} // namespace

RamStorage::RamStorage(const QStringList &candidates)
    : m_candidates(candidates)
{
}

RamStorage RamStorage::system()
{
    QStringList candidates;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        candidates << runtime;
    candidates << QStringLiteral("/dev/shm");
    return RamStorage(candidates);
}

bool RamStorage::isRamBacked(const QString &path)
{
    struct statfs info = {};
    if (path.isEmpty() || statfs(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == TmpfsMagic || type == RamfsMagic;
}

QStringList RamStorage::candidates() const
{
    return m_candidates;
}

QString RamStorage::locate(QString *error) const
{
    for (const QString &candidate : m_candidates) {
        const QFileInfo info(candidate);
        if (info.isDir() && info.isWritable() && isRamBacked(candidate))
            return info.absoluteFilePath();
    }
    if (error) {
        *error = QStringLiteral("no RAM-backed storage (tmpfs) is available; looked at: %1")
                     .arg(m_candidates.join(QStringLiteral(", ")));
    }
    return {};
}

#include "singleinstancelock.h"

#include <QDir>
#include <QStandardPaths>

QString SingleInstanceLock::path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QStringLiteral("zkq.lock"));
}

bool SingleInstanceLock::tryTake()
{
    const QString lockPath = path();
    if (lockPath.isEmpty()) {
        qWarning() << "No runtime folder for the single-instance lock";
        return false;
    }
    m_lock = std::make_unique<QLockFile>(lockPath);
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

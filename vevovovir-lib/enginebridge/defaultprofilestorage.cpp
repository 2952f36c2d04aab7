#include "enginebridge/defaultprofilestorage.h"

#include <QDir>
#include <QQuickWebEngineProfile>

QString DefaultProfileStorage::folderIn(const QString &homeFolder)
{
    return homeFolder + QDir::separator() + QStringLiteral("Qt");
}

void DefaultProfileStorage::pointDefaultProfileAt(const QString &homeFolder)
{
    const QString folder = folderIn(homeFolder);
    QQuickWebEngineProfile *profile = QQuickWebEngineProfile::defaultProfile();
    profile->setCachePath(folder);
    profile->setPersistentStoragePath(folder);
}

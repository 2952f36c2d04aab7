#include "sharedfirebirdruntime.h"

#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"

#include <QCoreApplication>
#include <QSettings>

bool prepareSharedFirebirdRuntime(const QString &appData, QString *error)
{
    FileSystemUtil::AppDataDir = appData;
    QCoreApplication::setOrganizationName(QStringLiteral("norva-tests"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, appData);
    return FirebirdRuntime::prepareDefault(error);
}

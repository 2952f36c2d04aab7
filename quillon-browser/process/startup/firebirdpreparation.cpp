#include "process/startup/firebirdpreparation.h"

#include "firebird/firebirdruntime.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString configFileName = QStringLiteral("firebird.conf");

void copyTemplateConfig(const QString &runtimeDir, const QString &applicationDir)
{
    const QString templatePath = QDir(applicationDir).filePath(configFileName);
    const QString configPath = QDir(runtimeDir).filePath(configFileName);
    const QFileInfo config(configPath);
    if (!QFileInfo::exists(templatePath) || config.exists() || config.isSymLink())
        return;
    // A failed copy leaves the runtime's generated configuration.
    if (QDir().mkpath(runtimeDir))
        QFile::copy(templatePath, configPath);
}

} // namespace

void prepareFirebirdRuntime(const QString &appDataDir, const QString &applicationDir)
{
    const QString runtimeDir =
        QDir::cleanPath(QDir(appDataDir).absoluteFilePath(QStringLiteral("Firebird")));
    copyTemplateConfig(runtimeDir, applicationDir);
    QString error;
    if (!FirebirdRuntime::prepare(runtimeDir, &error))
        qWarning().noquote() << "Cannot prepare the Firebird runtime in" << runtimeDir << error;
}

#include "platform/settings/deploymentsettings.h"

#include "platform/settings/configurationfile.h"

#include "foundation/filesystemutil.h"

#include <QDir>
#include <QJsonDocument>

const QString DeploymentSettings::DefaultDomain = QStringLiteral("sablonet.example");

DeploymentSettings DeploymentSettings::fromRoot(const QJsonObject &root)
{
    DeploymentSettings settings;
    settings.domain = root.value(QLatin1String("domain")).toString(DefaultDomain);
    settings.online = root.value(QLatin1String("online")).toBool(false);
    settings.connectivityCheckUrl = root.value(QLatin1String("connectivity.check.url")).toString();
    settings.domainInfoUrl = root.value(QLatin1String("domain.info.url")).toString();
    settings.cloudStatusHost = root.value(QLatin1String("cloud.status.host")).toString();
    const QJsonObject hardware = root.value(QLatin1String("hardware.minimum")).toObject();
    settings.minimumThreads = hardware.value(QLatin1String("threads")).toInt(settings.minimumThreads);
    settings.minimumMemoryMiB = static_cast<qint64>(
        hardware.value(QLatin1String("memoryMiB")).toDouble(double(settings.minimumMemoryMiB)));
    return settings;
}

QString DeploymentSettings::seedDomain()
{
    const QString seed = QDir(ConfigurationFile::seedFolder()).filePath(FileSystemUtil::ConfigFileName);
    return QJsonDocument::fromJson(FileSystemUtil::readFile(seed))
        .object()
        .value(QLatin1String("domain"))
        .toString(DefaultDomain);
}

DeploymentSettings DeploymentSettings::read()
{
    DeploymentSettings settings = fromRoot(ConfigurationFile::readRoot());
    settings.domain = seedDomain();
    return settings;
}

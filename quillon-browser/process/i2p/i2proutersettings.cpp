/*
 * Merges the packaged router values with the user's ini file and checks on disk that the result
 * can be run.
 */
#include "process/i2p/i2proutersettings.h"

#include "foundation/filesystemutil.h"

#include <QFileInfo>
#include <QSettings>

QString I2pRouterSettings::packagedVersion()
{
    return QStringLiteral(SABLONET_I2PD_VERSION);
}

QString I2pRouterSettings::settingsFilePath()
{
    return FileSystemUtil::getUserFileName(QStringLiteral("quillon-i2p.ini"));
}

I2pRouterSettings I2pRouterSettings::fromSettings()
{
    I2pRouterSettings settings;
    const QSettings file(settingsFilePath(), QSettings::IniFormat);
    // The member's default is the fallback, so a key that is present but empty replaces it with an
    // empty string.
    settings.program = file.value(QStringLiteral("runtime/program"), settings.program).toString();
    settings.certificatesDir =
        file.value(QStringLiteral("runtime/certificates"), settings.certificatesDir).toString();
    settings.version = file.value(QStringLiteral("runtime/version"), settings.version).toString();
    return settings;
}

bool I2pRouterSettings::isComplete() const
{
    const QFileInfo executable(program);
    // An empty version must fail here: every text contains the empty string, so the later version
    // check would accept any router.
    return !version.isEmpty() && executable.isFile() && executable.isExecutable()
           && QFileInfo(certificatesDir).isDir();
}

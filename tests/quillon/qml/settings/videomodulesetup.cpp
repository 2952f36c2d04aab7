/*
 * Lays the older yt-dlp and Deno fixtures out as an installed video module and supplies the texts
 * a test compares the updater's display with. Layout and texts draw on the same version macros, so
 * the expected text follows when a fixture changes.
 */
#include "videomodulesetup.h"

#include "toolruntimefolder.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "platform/settings/deploymentsettings.h"

void installOlderVideoModule()
{
    SystemVars::GetInstance()->domainName = DeploymentSettings::DefaultDomain;
    ToolRuntimeFolder::layVideo(FileSystemUtil::InstallDataDir + QStringLiteral("/YT-DLP"),
                                QStringLiteral(TOOLFIXTURE_YTDLP_OLD_PATH),
                                QStringLiteral(TOOLFIXTURE_YTDLP_OLD_VERSION),
                                QStringLiteral(TOOLFIXTURE_DENO_OLD_PATH),
                                QStringLiteral(TOOLFIXTURE_DENO_OLD_VERSION));
}

QString videoModuleVersions(bool newer)
{
    // Adjacent literals are joined at compile time, so the version macros must expand to string
    // literals.
    return newer ? QStringLiteral("yt-dlp " TOOLFIXTURE_YTDLP_NEW_VERSION
                                  " / Deno " TOOLFIXTURE_DENO_NEW_VERSION)
                 : QStringLiteral("yt-dlp " TOOLFIXTURE_YTDLP_OLD_VERSION
                                  " / Deno " TOOLFIXTURE_DENO_OLD_VERSION);
}

QString offlineModuleStatus()
{
    return QStringLiteral("Online services are off: the latest version is not looked up");
}

#pragma once

#include "vevovovirlib_global.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How one yt-dlp run loads the Facebook plug-in and no other plug-in. yt-dlp
// releases with "--plugin-dirs" take the plug-in root as arguments; older ones
// (Debian's) find plug-in packages on the Python path and in their configuration
// folders, so they get the package folder as PYTHONPATH and an empty folder as
// HOME and XDG_CONFIG_HOME instead.
struct VEVOVOVIRLIB_EXPORT YtDlpPluginLaunch
{
    // Put first on yt-dlp's command line.
    QStringList arguments;
    // The environment to start yt-dlp with: the given one, with the plug-in's
    // variables when the address needs them.
    QProcessEnvironment environment;

    // For a non-Facebook address, or when the plug-in cannot be deployed: no
    // arguments and the environment unchanged. Otherwise asks program (once per
    // program file) whether its "--help" lists "--plugin-dirs". Blocks the
    // calling thread for that question (bounded); safe on any thread.
    static YtDlpPluginLaunch forUrl(const QString &url, const QString &cacheFolder,
                                    const QString &program,
                                    const QProcessEnvironment &environment);
};

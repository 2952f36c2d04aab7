#pragma once

#include "vevovovirlib_global.h"

#include <QString>
#include <QStringList>

// yt-dlp's Facebook extractor reads only part of the video records that Facebook
// pages carry; the plug-in compiled in as ":/yt-dlp/sablonet_facebook.py" reshapes
// them in the page text before the stock extractor reads it.

// True for an http or https address whose host is the Facebook site or below it.
VEVOVOVIRLIB_EXPORT bool isFacebookUrl(const QString &url);

// For a Facebook address: deploys the plug-in below cacheFolder (the writable
// cache location when empty) and returns "--no-plugin-dirs", "--plugin-dirs" and
// the plug-in root. Empty for any other address or when deployment fails.
VEVOVOVIRLIB_EXPORT QStringList facebookPluginArguments(const QString &url,
                                                        const QString &cacheFolder);

// The deployed plug-in's package folder: the one to put on yt-dlp's Python path
// when yt-dlp has no "--plugin-dirs" option. pluginRoot as returned above.
VEVOVOVIRLIB_EXPORT QString facebookPluginPackageFolder(const QString &pluginRoot);

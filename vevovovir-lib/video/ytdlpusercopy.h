#pragma once

#include "vevovovirlib_global.h"

#include <QString>

// The per-user copies of yt-dlp and its companion Deno, prepared from the copies
// the installation ships. Everything here but ytDlpUserFolder and
// extractReleaseVersion starts outside programs synchronously and blocks for up to
// 50 s per probe: run it on a worker thread. Failures go to the log only.

// File names of the shipped and per-user programs.
VEVOVOVIRLIB_EXPORT extern const QString YtDlpFileName;
VEVOVOVIRLIB_EXPORT extern const QString DenoFileName;

// AppDataDir/YT-DLP, else YT-DLP in the platform's per-user local data folder,
// else in a folder of the home directory.
VEVOVOVIRLIB_EXPORT QString ytDlpUserFolder();

// The last yyyy.mm.dd date of text, after the channel and name prefixes are cut.
VEVOVOVIRLIB_EXPORT QString extractReleaseVersion(const QString &text);

// Versions as the programs print them for "--version"; empty when the program is
// missing, fails, hangs or prints none.
VEVOVOVIRLIB_EXPORT QString probeYtDlpVersion(const QString &path);
VEVOVOVIRLIB_EXPORT QString probeDenoVersion(const QString &path);

// Replaces the per-user yt-dlp (and Deno beside it) with the shipped one when the
// per-user copy is missing, unreadable or older. A newer per-user copy stays.
VEVOVOVIRLIB_EXPORT void seedUserYtDlp(const QString &shippedYtDlp, const QString &userYtDlp);
// Replaces the companion name beside the per-user yt-dlp when sidecarNeedsSeed.
VEVOVOVIRLIB_EXPORT void seedUserSidecar(const QString &shippedYtDlp, const QString &userYtDlp,
                                         const QString &name);
// True when target is missing, or older than source (by version, else by date).
VEVOVOVIRLIB_EXPORT bool sidecarNeedsSeed(const QString &source, const QString &target);

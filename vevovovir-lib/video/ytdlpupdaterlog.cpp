/*
 * Defines the one logging category shared by the updater and the per-user copy code.
 */
#include "video/ytdlpupdaterlog.h"

Q_LOGGING_CATEGORY(lcYtDlpUpdater, "sablonet.video.updater")

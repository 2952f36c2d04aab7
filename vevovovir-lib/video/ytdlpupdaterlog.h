#pragma once

#include <QLoggingCategory>

// The yt-dlp updater and the preparation of the per-user yt-dlp copy.
Q_DECLARE_LOGGING_CATEGORY(lcYtDlpUpdater)

#pragma once

#include <QLoggingCategory>

// Video check and download lines: yt-dlp runs, its process tree, the cookie
// file and the Facebook plug-in. Addresses and yt-dlp output are redacted first.
Q_DECLARE_LOGGING_CATEGORY(lcVideo)

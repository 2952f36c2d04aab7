#pragma once

#include "vevovovirlib_global.h"

#include <QString>

// Log forms of texts that may carry session secrets: page addresses with tokens,
// yt-dlp output repeating cookies, headers or signed media addresses. Only log
// lines use them; stored records keep the raw text. Safe on any thread.

// Scheme, host, port and path, with only a well-formed "v" or "video_id" query
// item kept; "[invalid or local URL]" for an invalid or host-less address.
VEVOVOVIRLIB_EXPORT QString redactUrlForLog(const QString &url);

// Drops terminal sequences, replaces lines with credentials or cookie-file lines
// by "[authentication details redacted]" and addresses by "[URL redacted]", turns
// control characters into blanks and keeps at most the last 8192 characters.
VEVOVOVIRLIB_EXPORT QString redactDiagnostics(QString text);

#pragma once

#include <QString>

// Adds "Original File Name" and "Download Timestamp" (and for a secure
// download "Secure Archive Name") to the "File information" of a download's
// summary, atomically. On failure the summary is left as it was and error
// (when given) says why; nothing is logged. Any thread.
bool updateDownloadSummary(const QString &summaryPath, const QString &originalFileName,
                           const QString &downloadTimestamp, QString *error, bool secureArchive);

#pragma once

#include <QString>

// The name under which an evidence file is listed: the fallback name, or the
// file's own name when the fallback is empty. Downloads that carry an original
// name in their summary will be shown under it once the review side reads
// download summaries.
QString downloadedFileDisplayName(const QString &path, const QString &fallbackName);

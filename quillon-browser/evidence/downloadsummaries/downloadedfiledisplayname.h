#pragma once

#include <QString>

// The name under which a stored evidence file (or its summary, given by the
// summary's path) is shown: for a download whose summary records it, the
// time-stamp stem, a hyphen and the download name (the stored name itself for
// a secure archive), with "-summary.json" again for the summary; otherwise
// exactly fallbackName, or the file's own name when that is empty. Summaries
// are parsed once per change through downloadSummaryCache(), under its mutex;
// a name taken from a summary is data of the reviewed acquisition, never a
// path. Never fails; nothing is logged. Any thread.
QString downloadedFileDisplayName(const QString &filePath, const QString &fallbackName);

#pragma once

#include "norvalib_global.h"

#include <QString>

#include <functional>

// The bounds and allowed paths of one package kind's archive.
struct NORVALIB_EXPORT ZipExtractionPolicy
{
    qint64 maxArchiveBytes = 0;
    qint64 maxTotalBytes = 0; // sum of the entries' uncompressed sizes
    qint64 maxEntries = 0;
    std::function<bool(const QString &)> isAllowedPath;
    std::function<qint64(const QString &)> maxEntryBytes;
    QString kindLabel;      // "cookie-consent", "social-metadata"
    QString directoryError; // the message of a refused central directory

    static ZipExtractionPolicy consent();
    static ZipExtractionPolicy socialMetadata();
};

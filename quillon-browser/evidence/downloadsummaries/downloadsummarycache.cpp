/*
 * Holds the one cache and its mutex as function-local statics, built on first use, and decides
 * whether an entry still matches its file.
 */
#include "evidence/downloadsummaries/downloadsummarycache.h"

#include <QFileInfo>
#include <QMutex>

bool DownloadSummaryCacheEntry::isCurrentFor(qint64 fileSize, const QDateTime &fileModified,
                                             const QDateTime &fileMetadataChanged) const
{
    return fileSize == size && fileModified == modified && fileMetadataChanged == metadataChanged;
}

QCache<QString, DownloadSummaryCacheEntry> &downloadSummaryCache()
{
    static QCache<QString, DownloadSummaryCacheEntry> cache(256);
    return cache;
}

QMutex &downloadSummaryCacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// Links are not resolved, so the key does not depend on the file existing.
QString downloadSummaryCacheKey(const QString &summaryPath)
{
    return QFileInfo(summaryPath).absoluteFilePath();
}

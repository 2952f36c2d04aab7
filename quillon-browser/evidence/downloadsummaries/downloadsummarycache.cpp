#include "evidence/downloadsummaries/downloadsummarycache.h"

#include <QFileInfo>
#include <QMutex>

bool DownloadSummaryCacheEntry::isCurrentFor(const QFileInfo &summary) const
{
    return summary.exists() && summary.size() == size && summary.lastModified() == modified
           && summary.metadataChangeTime() == metadataChanged;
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

QString downloadSummaryCacheKey(const QString &summaryPath)
{
    return QFileInfo(summaryPath).absoluteFilePath();
}

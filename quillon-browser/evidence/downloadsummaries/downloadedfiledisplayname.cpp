#include "evidence/downloadsummaries/downloadedfiledisplayname.h"

#include "evidence/downloadsummaries/downloadsummarycache.h"
#include "evidence/downloadsummaries/timestampstem.h"

#include "report/summaryjsonreader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>

namespace {

const QString SummarySuffix = QStringLiteral("-summary.json");

QString textOf(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// The display name the summary gives the stored file; empty when none.
QString summaryDisplayName(const QString &summaryPath, const QString &storedName,
                           const QString &stem)
{
    QFile summary(summaryPath);
    if (!summary.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject information =
        SummaryJsonReader(&summary).readObjectAt({QStringLiteral("File information")});
    const QString downloadName = textOf(information, "Original File Name");
    if (textOf(information, "File Name") != storedName
        || textOf(information, "Download Timestamp") != stem || downloadName.isEmpty())
        return {};
    if (textOf(information, "Secure Archive Name") == storedName)
        return storedName;
    return stem + QLatin1Char('-') + downloadName;
}

// Under downloadSummaryCacheMutex(): the cached entry when it still stands for
// the file, else a fresh one read now and cached.
QString cachedDisplayName(const QFileInfo &summary, const QString &storedName,
                          const QString &stem)
{
    const QString key = summary.absoluteFilePath();
    QCache<QString, DownloadSummaryCacheEntry> &cache = downloadSummaryCache();
    if (const DownloadSummaryCacheEntry *hit = cache.object(key)) {
        if (hit->storedName == storedName && hit->isCurrentFor(summary))
            return hit->displayName;
    }
    auto *entry = new DownloadSummaryCacheEntry;
    entry->size = summary.size();
    entry->modified = summary.lastModified();
    entry->metadataChanged = summary.metadataChangeTime();
    entry->storedName = storedName;
    entry->displayName = summaryDisplayName(key, storedName, stem);
    const QString displayName = entry->displayName;
    cache.insert(key, entry);
    return displayName;
}

} // namespace

QString downloadedFileDisplayName(const QString &filePath, const QString &fallbackName)
{
    const QFileInfo file(filePath);
    const QString fileName = file.fileName();
    const QString fallback = fallbackName.isEmpty() ? fileName : fallbackName;
    const bool isSummary = fileName.endsWith(SummarySuffix);
    const QString storedName = isSummary ? fileName.chopped(SummarySuffix.size()) : fileName;
    const QString stem = timestampStemOf(storedName);
    if (stem.isEmpty())
        return fallback;
    QFileInfo summary(isSummary ? file.absoluteFilePath() : file.absoluteFilePath() + SummarySuffix);
    if (summary.isSymLink() || !summary.isFile())
        return fallback;
    QMutexLocker locker(&downloadSummaryCacheMutex());
    const QString displayName = cachedDisplayName(summary, storedName, stem);
    if (displayName.isEmpty())
        return fallback;
    return isSummary ? displayName + SummarySuffix : displayName;
}

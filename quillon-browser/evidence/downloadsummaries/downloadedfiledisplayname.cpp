/*
 * Turns the path of a stored file, or of its summary, into the name to show. The path is first
 * reduced to the stored name and its time-stamp stem; without a stem or a regular summary file the
 * fallback is returned before any lock is taken. Otherwise the summary's present size and times
 * are compared with the shared cache entry, and the JSON is parsed only when they differ or no
 * entry exists. The cache mutex is held across lookup, parsing and insertion.
 */
#include "evidence/downloadsummaries/downloadedfiledisplayname.h"

#include "evidence/downloadsummaries/downloadsummarycache.h"
#include "evidence/downloadsummaries/timestampstem.h"

#include "report/summaryjsonreader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>

#include <fcntl.h>
#include <sys/stat.h>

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
    // The summary must name this very file and its stem, so a summary that was copied or renamed
    // beside another file does not lend it a false name.
    if (textOf(information, "File Name") != storedName
        || textOf(information, "Download Timestamp") != stem || downloadName.isEmpty())
        return {};
    if (textOf(information, "Secure Archive Name") == storedName)
        return storedName;
    // With stem "20240102-030405678UTC" and download name "report.pdf" this gives
    // "20240102-030405678UTC-report.pdf".
    return stem + QLatin1Char('-') + downloadName;
}

// One look at the summary file, a final link not followed. Times in UTC: a
// local time would be worked out from the zone files on every call.
struct SummaryStatus
{
    // Stays false when statx fails, so a missing summary is handled like a link or a folder.
    bool regularFile = false;
    qint64 size = -1;
    QDateTime modified;
    QDateTime metadataChanged;
};

QDateTime utcTime(const struct statx_timestamp &time)
{
    return QDateTime::fromMSecsSinceEpoch(time.tv_sec * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

SummaryStatus summaryStatus(const QString &path)
{
    SummaryStatus status;
    struct statx entry {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW,
              STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME, &entry)
        != 0)
        return status;
    status.regularFile = S_ISREG(entry.stx_mode);
    status.size = static_cast<qint64>(entry.stx_size);
    status.modified = utcTime(entry.stx_mtime);
    status.metadataChanged = utcTime(entry.stx_ctime);
    return status;
}

// Under downloadSummaryCacheMutex(): the cached entry when it still stands for
// the file, else a fresh one read now and cached.
QString cachedDisplayName(const QString &key, const SummaryStatus &status,
                          const QString &storedName, const QString &stem)
{
    QCache<QString, DownloadSummaryCacheEntry> &cache = downloadSummaryCache();
    if (const DownloadSummaryCacheEntry *hit = cache.object(key)) {
        if (hit->storedName == storedName
            && hit->isCurrentFor(status.size, status.modified, status.metadataChanged))
            return hit->displayName;
    }
    auto *entry = new DownloadSummaryCacheEntry;
    entry->size = status.size;
    entry->modified = status.modified;
    entry->metadataChanged = status.metadataChanged;
    entry->storedName = storedName;
    // An empty result is cached as well, so a summary without usable facts is not parsed again
    // until its size or times change.
    entry->displayName = summaryDisplayName(key, storedName, stem);
    // Copied first, because insert hands the entry to the cache, which from then on may delete it.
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
    // "20240102-030405678UTC.pdf-summary.json" gives the stored name "20240102-030405678UTC.pdf",
    // the same one its payload's path gives.
    const QString storedName = isSummary ? fileName.chopped(SummarySuffix.size()) : fileName;
    const QString stem = timestampStemOf(storedName);
    if (stem.isEmpty())
        return fallback;
    const QString summary =
        isSummary ? file.absoluteFilePath() : file.absoluteFilePath() + SummarySuffix;
    // Taken before the summary is parsed: if the file changes in between, the entry carries the
    // older status and the next call reads it again.
    const SummaryStatus status = summaryStatus(summary);
    if (!status.regularFile)
        return fallback;
    QMutexLocker locker(&downloadSummaryCacheMutex());
    const QString displayName = cachedDisplayName(summary, status, storedName, stem);
    if (displayName.isEmpty())
        return fallback;
    return isSummary ? displayName + SummarySuffix : displayName;
}

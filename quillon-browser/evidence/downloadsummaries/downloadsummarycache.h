#pragma once

#include <QCache>
#include <QDateTime>
#include <QString>

class QMutex;

// What the review side keeps of one parsed download summary.
struct DownloadSummaryCacheEntry
{
    // Of the summary file when it was read; -1 until set.
    qint64 size = -1;
    QDateTime modified;
    QDateTime metadataChanged;
    // The stored file the entry was parsed for.
    QString storedName;
    // Empty when the summary gives none.
    QString displayName;

    // The entry stands for the file only while its size and both times are
    // those it was read with.
    bool isCurrentFor(qint64 fileSize, const QDateTime &fileModified,
                      const QDateTime &fileMetadataChanged) const;
};

// The process-wide cache of parsed download summaries: keyed by the absolute
// path of the summary file (downloadSummaryCacheKey), 256 entries of cost 1,
// the least recently used dropped first. Every lookup, insertion and removal
// holds downloadSummaryCacheMutex().
QCache<QString, DownloadSummaryCacheEntry> &downloadSummaryCache();
QMutex &downloadSummaryCacheMutex();
QString downloadSummaryCacheKey(const QString &summaryPath);

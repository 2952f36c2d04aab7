#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The artifact as any SQLite reader finds it after a kill: a copy of the file with its
// journal and its write-ahead log in a folder of their own, where opening it rolls back an
// interrupted transaction or takes up the log's committed records, and leaves the original
// to the next run. The log's index ("-shm") is rebuilt from the log.
inline QString timelineRecoveredCopy(const QString &artifact, const QString &folder)
{
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QFileInfo(artifact).fileName());
    QFile::copy(artifact, copy);
    for (const char *suffix : {"-journal", "-wal"}) {
        if (QFileInfo::exists(artifact + suffix))
            QFile::copy(artifact + suffix, copy + suffix);
    }
    return copy;
}

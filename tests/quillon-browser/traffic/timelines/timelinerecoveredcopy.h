#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The artifact as any SQLite reader finds it after a kill: a copy of the file and its journal
// in a folder of their own, where opening it rolls back an interrupted transaction and
// leaves the original to the next run.
inline QString timelineRecoveredCopy(const QString &artifact, const QString &folder)
{
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QFileInfo(artifact).fileName());
    QFile::copy(artifact, copy);
    if (QFileInfo::exists(artifact + "-journal"))
        QFile::copy(artifact + "-journal", copy + "-journal");
    return copy;
}

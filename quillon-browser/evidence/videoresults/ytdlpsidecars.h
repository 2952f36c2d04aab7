#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The candidates that belong to the media file, in candidate order: yt-dlp
// outputs in the media file's own folder that carry its stamp or, for a media
// file without a stamp, whose names begin with its name up to the last dot
// and a dot. The media file is among them when it is a candidate.
QStringList ytDlpSidecarFiles(const QString &mediaPath, const QStringList &candidates);

// The information JSON among the paths: the first ".info.json" holding a
// non-empty object (or an array whose first element is one), else the first
// metadata dump that does, else an empty object. sourcePath, when given,
// receives the file it came from (empty when none).
QJsonObject loadYtDlpInfoJson(const QStringList &paths, QString *sourcePath = nullptr);

#pragma once

#include "evidence/videoresults/ytdlpoutput.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// Stores "YT-DLP Information" (the media record, the source URL, the
// metadata summary of info, the embedded items and the collection attempts
// among them) at the top level of the media file's evidence summary,
// replacing an earlier one, through an atomic save. On failure the summary
// stays as it was and error, when given, says why; on success it is emptied.
bool writeYtDlpVideoSummary(const QString &summaryPath, const YtDlpOutputFile &video,
                            const QJsonObject &info, const QJsonArray &embedded,
                            const QString &sourceUrl, QString *error = nullptr);

// The name the investigator knows the media file by: the video's title (else
// its full title, else fallbackTitle) with the file's extension unless the
// title ends with it; the file's own name when there is no title.
QString videoDisplayName(const QString &mediaPath, const QJsonObject &info,
                         const QString &fallbackTitle);

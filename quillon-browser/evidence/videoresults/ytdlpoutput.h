#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One yt-dlp output of a video folder: what it is and which option made it.
struct YtDlpOutputFile
{
    QString path;
    QString artifactType;
    QStringList createdByFlags;
    // The downloaded media itself rather than one of its sidecars.
    bool isVideo = false;
};

// The artifact type of the downloader's collection status record.
inline const QString YtDlpCollectionStatusType = QStringLiteral("yt-dlp collection status");

// True for the files of a video folder that are no yt-dlp output: "url.txt",
// the cookie files, partial downloads, single-format intermediates, evidence
// summaries and the downloader's own ".source.json" record. Letter case is
// ignored.
bool classifyVideoDirectoryFile(const QString &path);

// The yt-dlp outputs below the folder, sorted. Links are left out: only files
// the downloader wrote belong to the evidence. Any thread.
QStringList ytDlpOutputCandidates(const QString &folder);

// The names, in lower case, of the information JSON and the metadata dump.
bool isYtDlpInfoJsonName(const QString &lowerName);
bool isYtDlpDumpName(const QString &lowerName);

// What the output is, by its file name; info is the download's information
// JSON, which decides between manual and automatic subtitles where the name
// does not. Whatever no rule recognises is the downloaded video.
YtDlpOutputFile classifyYtDlpOutput(const QString &path, const QJsonObject &info);

// The outputs whose content is JSON: the metadata dump, the information JSON,
// the collection status and "json3" subtitles.
bool isYtDlpJsonOutput(const YtDlpOutputFile &output);

// The stamp ("yyyyMMdd-HHmmsszzz" and "UTC") the downloader puts into the
// names of one download's files, or empty.
QString videoTimestampStem(const QString &path);

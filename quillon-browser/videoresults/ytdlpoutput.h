#pragma once

#include <QString>
#include <QStringList>

// One yt-dlp output of a video folder: what it is and which option made it.
struct YtDlpOutputFile
{
    QString path;
    QString artifactType;
    QStringList createdByFlags;
    bool isVideo = false;
};

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Whether the lower-case file name has a subtitle extension yt-dlp writes.
bool isYtDlpSubtitleName(const QString &lowerName);

// The options that produced a subtitle file: "--write-subs" (manual),
// "--write-auto-subs" (automatic) or both when neither the name's ".manual" /
// ".auto" mark nor the information JSON tells them apart.
QStringList ytDlpSubtitleFlags(const QString &fileName, const QJsonObject &info);

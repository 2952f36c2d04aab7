#pragma once

#include "evidence/videoresults/ytdlpoutput.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The outputs whose content now lives in a video's evidence summary.
class YtDlpEmbeddedResults : public QList<YtDlpOutputFile>
{
public:
    using QList<YtDlpOutputFile>::QList;

    // Deletes the files of the outputs, in order, leaving media files and
    // files already gone alone. Stops at the first file that cannot be
    // deleted and names it in error; error is emptied on success.
    bool removeEmbeddedFiles(QString *error = nullptr) const;
};

// Adds the option that produced an output ("Created by flag"), the options
// ("Created by flags") or, for none, the downloader as "Generator".
void insertYtDlpCreatedBy(QJsonObject *item, const QStringList &flags);

// Replaces destination with one item per output that is not a media file:
// name, type, options, size, SHA-256 and content (parsed JSON, Base64 of
// JSON that does not parse, or UTF-8 text). An output that cannot be read or
// parsed carries a "Warning" and still counts: the result is then false and
// error holds every warning, one per line.
bool embedYtDlpResult(const YtDlpEmbeddedResults &records, QJsonArray *destination,
                      QString *error = nullptr);

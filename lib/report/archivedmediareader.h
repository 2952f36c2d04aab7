#pragma once

#include "norvalib_global.h"
#include "report/archivedmediainfo.h"
#include "report/videopayloadrecord.h"

#include <QList>
#include <QString>
#include <optional>

class Acquisition;
class QIODevice;
class QSqlQuery;

// Reads the payload files recorded for an evidence and the video title, video
// URL, original name and secure archive name kept in their "-summary.json",
// loose beside the payload or inside the evidence archive. Read only; a
// missing or unusable summary leaves the fields empty.
class NORVALIB_EXPORT ArchivedMediaReader
{
public:
    static QList<VideoPayloadRecord> readVideoPayloadRecords(Acquisition *acquisition,
                                                             const QString &evidenceId,
                                                             const QString &type);
    // The video URL for selector 1, otherwise the title.
    static QString archivedMediaField(const QString &acquisitionFolder,
                                      const QString &evidenceId, const QString &storedPath,
                                      const QString &fileName, const int &selector);
    static ArchivedMediaInfo readArchivedMediaInfo(const QString &acquisitionFolder,
                                                   const QString &evidenceId,
                                                   const QString &storedPath,
                                                   const QString &fileName,
                                                   const std::optional<int> &selector = {});
    static ArchivedMediaInfo readSummaryMediaInfo(const QString &summaryPath,
                                                  const QString &folder,
                                                  const QString &fileName);
    // A regular file, not a link, whose canonical path lies below the folder's.
    static bool isRegularFileInside(const QString &path, const QString &folder);

private:
    static bool readDatabaseRecords(Acquisition *acquisition, const QString &evidenceId,
                                    const QString &type, QList<VideoPayloadRecord> *records);
    static bool queryRecords(QSqlQuery *query, const QString &evidenceId, const QString &type,
                             QList<VideoPayloadRecord> *records);
    static QList<VideoPayloadRecord> modelRecords(Acquisition *acquisition,
                                                  const QString &evidenceId,
                                                  const QString &type);
    static QString acceptedPath(const QString &storedPath, const QString &prefix);
    static ArchivedMediaInfo readFromArchive(const QString &acquisitionFolder,
                                             const QString &evidenceId, const QString &entry,
                                             const QString &fileName);
    static QString fileInformationText(QIODevice *file, const QStringList &path,
                                       const QString &key);
    static QString titleOf(QIODevice *file, const QString &originalFileName);
};

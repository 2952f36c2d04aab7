#pragma once

#include "acquisitionfixture.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// A finished acquisition as a review meets it, written by the real parts: the
// folders laid out by Storage, downloads stored under real time-stamp stems
// with the summaries the browser writes (saveSummaryJson, then
// updateDownloadSummary), a social-metadata folder from the page
// preparation's writer, application HARs from the HAR recorder, and the
// evidences with their comments in the acquisition database. What it records
// is also kept as evidence objects (records()) for a model that is handed
// them. Main thread; false or empty when something could not be written.
class ReviewAcquisition : public AcquisitionFixture
{
public:
    // A record of one evidence object as the database loader makes it.
    struct Record
    {
        QString id;
        QString type;
        QString parentType;
        // Relative to the acquisition folder, as stored.
        QString filePath;
        QString url;
        // UTC milliseconds of its chain-of-custody row and evidence row; 0: now.
        qint64 timeUtcMs = 0;
    };

    ReviewAcquisition() = default;
    // In the acquisition folder of a session fixture.
    ReviewAcquisition(const QString &dataFolder, const QString &caseId,
                      const QString &acquisitionId);

    QString evidenceFolder(const QString &id) const;
    // The acquisition database and the desktop recording's first segment, beside each other
    // as the program names them ("<id>-DB.sqlite", "<id>-Video000.mp4").
    QString databasePath() const;
    QString recordingPath() const;
    // The evidence's own file, folders made; its absolute path.
    QString addFile(const QString &id, const QString &relative, const QByteArray &bytes) const;
    // A download of the evidence under a new stem and its summary naming
    // originalName (secure: a 7z payload packed for a password); the stored
    // file's absolute path.
    QString addDownload(const QString &id, const QString &originalName, const QByteArray &bytes,
                        bool secure = false) const;
    // The "social-metadata" folder of the evidence; the files written.
    QStringList addSocialMetadata(const QString &id) const;
    // An application HAR with one response body of bodyBytes; its path.
    QString writeHar(const QString &relative, qint64 bodyBytes) const;

    // Kept for records() and written by writeDatabase().
    void addRecord(const Record &record);
    // A system event of the chain of custody, as the controller records one, written by
    // writeDatabase() after the records.
    void addCustodyEvent(qint64 timeUtcMs, const QString &description);
    // A recording duration in milliseconds, as the controller stores one at the session's end,
    // written by writeDatabase() after the custody events.
    void addVideoDuration(quint32 durationMs);
    // Evidence objects of every record, owned by the fixture's acquisition.
    QList<QObject *> records();
    // The records as evidence rows and the comments, through the acquisition
    // database at path (which must exist).
    bool writeDatabase(const QString &path, const QHash<QString, QString> &comments);

private:
    QList<Record> m_records;
    QList<QPair<qint64, QString>> m_custodyEvents;
    QList<quint32> m_videoDurations;
};

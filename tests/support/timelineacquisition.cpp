/*
 * Fills an acquisition folder with evidence files, the records that point to them, custody events
 * and the recording. Files come first, so a failure there returns before the database is written.
 * Records and events are queued in the order their rows are to have, and the recording is made
 * last, only once the database is written.
 */
#include "timelineacquisition.h"

#include "pngbytes.h"
#include "testfiles.h"

#include <QDir>
#include <QImage>

bool TimelineAcquisition::write()
{
    const QString shot = QStringLiteral("E1");
    const QString page = QStringLiteral("E2");
    const QString log = QStringLiteral("E3");
    if (addFile(shot, QStringLiteral("shot.png"), PngBytes::written(PngBytes::pattern({48, 32})))
            .isEmpty()
        || addFile(page, QStringLiteral("page.html"), "<html></html>").isEmpty()
        || addFile(log, QStringLiteral("log.txt"), "log").isEmpty())
        return false;
    addRecord({shot,
               QStringLiteral("Screenshot"),
               {},
               QStringLiteral("Evidences/E1/shot.png"),
               QStringLiteral("https://shop.test/item"),
               T0 + 10});
    addRecord({page,
               QStringLiteral("PageSource"),
               {},
               QStringLiteral("Evidences/E2/page.html"),
               QStringLiteral("https://shop.test/"),
               T0 + 20});
    addRecord(
        {log, QStringLiteral("Log"), {}, QStringLiteral("Evidences/E3/log.txt"), {}, T0 + 30});
    if (m_videoEvidence) {
        // The folder must exist before the clip can be written into it.
        if (!QDir().mkpath(evidenceFolder(QStringLiteral("E4")))
            || !writeTestVideo(videoEvidencePath()))
            return false;
        // Added ahead of the recording's events although its time is later, 5000 ms against 100
        // and 300, so row order is not time order here.
        addRecord({QStringLiteral("E4"),
                   QStringLiteral("Video"),
                   {},
                   QStringLiteral("Evidences/E4/clip.mp4"),
                   {},
                   T0 + 5000});
    }
    addCustodyEvent(T0 + 100, QStringLiteral("Recording Started"));
    addCustodyEvent(T0 + 300, QStringLiteral("Recording Ended"));
    // The stored duration is 12345 ms while the two events lie 200 ms apart, so a reader shows
    // which of them it used.
    addVideoDuration(RecordingMs);
    return writeDatabase(databasePath(), {}) && writeTestVideo(recordingPath());
}

void TimelineAcquisition::includeVideoEvidence()
{
    // Read only inside write(), so setting it afterwards adds nothing.
    m_videoEvidence = true;
}

QString TimelineAcquisition::videoEvidencePath() const
{
    return path(QStringLiteral("Evidences/E4/clip.mp4"));
}

QString TimelineAcquisition::shotPath() const
{
    return path(QStringLiteral("Evidences/E1/shot.png"));
}

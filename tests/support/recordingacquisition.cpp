/*
 * Builds the evidence for a review test on one timeline, with page sources and custody events
 * placed relative to T0.
 */
#include "recordingacquisition.h"

#include "testfiles.h"

bool RecordingAcquisition::addPageSourceAt(qint64 offsetMs)
{
    // The counter rises even when the file cannot be written, so no id is used twice.
    const QString id = QStringLiteral("E%1").arg(++m_pages);
    const QString relative = QStringLiteral("Evidences/%1/page.html").arg(id);
    if (addFile(id, QStringLiteral("page.html"), "<html></html>").isEmpty())
        return false;
    addRecord({id,
               QStringLiteral("PageSource"),
               {},
               relative,
               QStringLiteral("https://shop.test/"),
               T0 + offsetMs});
    return true;
}

bool RecordingAcquisition::write(double fileSeconds, quint32 storedMs)
{
    addCustodyEvent(T0, QStringLiteral("Recording Started"));
    // With storedMs 10000 and fileSeconds 8, custody ends at 1767225610000 although the video
    // lasts only 8 seconds.
    addCustodyEvent(T0 + storedMs, QStringLiteral("Recording Ended"));
    addVideoDuration(storedMs);
    return writeDatabase(databasePath(), {})
           && writeRecorderTestVideo(recordingPath(), fileSeconds);
}

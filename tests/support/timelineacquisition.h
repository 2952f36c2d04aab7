#pragma once

#include "reviewacquisition.h"

#include <QString>

// A finished acquisition as the review's timeline reads it, written by the real parts into
// the acquisition folder: a screenshot (a 48 × 32 PNG Qt wrote) at T0 + 10 ms and a page
// source at T0 + 20 ms with their files, a log the timeline leaves out, the desktop recording's start at T0 + 100 ms
// and its end at T0 + 300 ms in the chain of custody, its duration in milliseconds and a
// recording ffmpeg made beside the database. Chain-of-custody rows 1 to 3 are the records',
// 4 and 5 the recording's; with the video evidence, a clip ffmpeg made at T0 + 5000 ms, 1 to 4
// and 5 and 6. Main thread.
class TimelineAcquisition : public ReviewAcquisition
{
public:
    static constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
    static constexpr qint64 RecordingMs = 12345;

    using ReviewAcquisition::ReviewAcquisition;

    // The database "<id>-DB.sqlite" (added to when it exists) and the recording
    // "<id>-Video000.mp4"; false when either could not be written.
    bool write();
    // Asked for before write().
    void includeVideoEvidence();
    QString shotPath() const;
    QString videoEvidencePath() const;

private:
    bool m_videoEvidence = false;
};

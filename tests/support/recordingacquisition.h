#pragma once

#include "reviewacquisition.h"

#include <QString>

// A finished acquisition whose desktop recording, written beside its database in the
// recorder's own format, may be shorter than the duration stored for it: the recording's
// start at T0 and its end at T0 + the stored duration in the chain of custody, and page
// sources at the offsets asked for. Main thread.
class RecordingAcquisition : public ReviewAcquisition
{
public:
    static constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z

    using ReviewAcquisition::ReviewAcquisition;

    // A page source at T0 + offsetMs, asked for before write(); false when its file could
    // not be written.
    bool addPageSourceAt(qint64 offsetMs);
    // The database "<id>-DB.sqlite" and the recording "<id>-Video000.mp4" of fileSeconds,
    // storedMs its stored duration; false when either could not be written.
    bool write(double fileSeconds, quint32 storedMs);

private:
    int m_pages = 0;
};

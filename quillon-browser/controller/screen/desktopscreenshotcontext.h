#pragma once

#include <QSize>

class AcquisitionEvidence;
class RecorderClient;

// What a desktop screenshot asks of the session beyond what the evidence
// recorder does: the recorder it takes its frame from, the session's end it
// may wait for, the window's busy state and where the screenshot is stored.
class DesktopScreenshotContext
{
public:
    // The recorder of the screen acquisition; null when none runs.
    virtual RecorderClient *windowRecorder() const = 0;
    virtual bool sessionEnding() const = 0;
    virtual bool isBusy() const = 0;
    virtual void setIsBusy(bool value) = 0;
    // The pixel size of the recorded area; invalid for a window target.
    virtual QSize screenRecordingRegionPixelSize() = 0;
    // Null in a session without an evidence recorder.
    virtual AcquisitionEvidence *acquisitionEvidence() const = 0;
    virtual void storeEvidenceComment() = 0;
    virtual void endSession(int reason) = 0;

protected:
    ~DesktopScreenshotContext() = default;
};

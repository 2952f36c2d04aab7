#pragma once

class AcquisitionEvidence;
class QString;
class RunningVideoEvidence;
class Scrapper;

// What the finishing step of a video evidence asks of the session beyond
// what the evidence recorder does: the running evidence it ends, the capture
// state it releases, the clean-up of a cancelled evidence and the session end
// that waited for it.
class VideoEvidenceContext
{
public:
    virtual RunningVideoEvidence &runningVideo() = 0;
    // Tells the window that the video download state changed.
    virtual void announceVideoDownloadState() = 0;
    // Null in a session without an evidence recorder.
    virtual AcquisitionEvidence *acquisitionEvidence() const = 0;
    virtual void releaseCapture() = 0;
    virtual void forgetIncompleteSocialEvidence(const QString &evidenceId) = 0;
    virtual Scrapper *scrapper() const = 0;
    virtual void setEvidenceComment(const QString &value) = 0;
    // The reason of a session end that waited for the evidence, once; -1 without one.
    virtual int takeDeferredEndReason() = 0;
    virtual void endSession(int reason) = 0;

protected:
    ~VideoEvidenceContext() = default;
};

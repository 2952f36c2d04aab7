#pragma once

#include <QString>
#include <QVariantMap>

class AcquisitionEvidence;
class EvidenceBaseline;

// What the finishing step of the engine's autoscroll runs needs of the
// session's controller beyond the services of EvidenceController. The
// controller implements it; the finishing step never reaches into the
// controller.
class AutoscrollFinishContext
{
public:
    // The evidence recorder; null in a review.
    virtual AcquisitionEvidence *acquisitionEvidence() const = 0;
    // The number of the capture that holds the session now.
    virtual qint64 captureGeneration() const = 0;
    virtual bool isCaptureCurrent(const QString &evidenceId, qint64 generation) const = 0;

    virtual bool savePageSource(const QString &source, const bool &autoscroll,
                                const bool &evidence, const bool &fullPage) = 0;
    virtual void storeEvidenceComment() = 0;
    virtual void recordCrashNoticeOutcome(const EvidenceBaseline &baseline, bool finalized) = 0;
    virtual void scheduleIdleCheck() = 0;
    // Gives the window back after a capture that failed.
    virtual void releaseCapture() = 0;

    virtual void setIsBusy(bool value) = 0;
    virtual void setIsScreenshot(bool value) = 0;
    virtual void setCanNavigate(bool value) = 0;
    virtual void closePageShotProgress() = 0;
    // The session closes once the acquisition is done.
    virtual bool autoclose() const = 0;
    virtual void endSession(int reason) = 0;
    // One record of the autoscroll diagnostics trace.
    virtual void traceElementAutoscroll(QString stage, qlonglong attempt, QVariantMap state) = 0;

protected:
    ~AutoscrollFinishContext() = default;
};

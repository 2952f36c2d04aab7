#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class AcquisitionEvidence;
class Event;
class QQuickItem;
class QQuickWebEngineView;
class Scrapper;

// What a standalone download asks of the session beyond what the evidence
// recorder does: the capture state it takes over, the window's busy state,
// the chain of custody and the clean-up of a download that failed.
class StandaloneDownloadContext
{
public:
    // The generation of the capture that owns the state now.
    virtual qint64 captureGeneration() const = 0;
    virtual bool isCaptureCurrent(const QString &evidenceId, qint64 generation) const = 0;
    // Null in a session without an evidence recorder.
    virtual AcquisitionEvidence *acquisitionEvidence() const = 0;
    // Prepares the download's baseline of the view; done runs once.
    virtual void prepareDownloadBaseline(QQuickItem *item, QQuickWebEngineView *view, bool split,
                                         std::function<void(bool)> done) = 0;
    // Cancels the running baseline preparation, if there is one.
    virtual void cancelBaselinePreparation(const QString &reason) = 0;

    virtual void setIsBusy(bool value) = 0;
    virtual void setIsScreenshot(bool value) = 0;
    virtual void setCanNavigate(bool value) = 0;
    virtual void setEvidenceComment(const QString &value) = 0;

    // Records the event in the chain of custody, which takes it.
    virtual bool recordCustodyEvent(Event *event) = 0;
    virtual bool verifyWrittenFile(const QString &path, const QString &label) const = 0;
    virtual bool takePageSources(QQuickWebEngineView *view, const QVariant &left,
                                 const QVariant &right, const std::function<bool()> &goOn) = 0;
    virtual bool finalizeCurrentEvidence() = 0;
    virtual void storeEvidenceComment() = 0;
    virtual void releaseCapture() = 0;
    // The baseline, index rows and files of a capture given up before it was sealed go.
    virtual void discardAbandonedCapture(const QString &evidenceId) = 0;
    virtual void forgetIncompleteSocialEvidence(const QString &evidenceId) = 0;
    virtual Scrapper *scrapper() const = 0;

protected:
    ~StandaloneDownloadContext() = default;
};

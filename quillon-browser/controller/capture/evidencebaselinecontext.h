#pragma once

#include <QJSValue>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class AcquisitionEvidence;
class CookieConsentController;
class Crawler;
class EvidenceBaseline;
class QQuickWebEngineProfile;
class QWindow;
class Scrapper;

// What the evidence baseline capture asks of the session beyond what the
// evidence recorder does: the capture state it advances and gives up, the
// window's busy state, the crawl, consent and scraper of the pages, and the
// autoscroll run its gate starts.
class EvidenceBaselineContext
{
public:
    // Advances the capture generation; a new capture owns the state.
    virtual qint64 advanceCaptureGeneration() = 0;
    virtual bool isCaptureCurrent(const QString &evidenceId, qint64 generation) const = 0;
    virtual bool isBaselineCurrent(const EvidenceBaseline &baseline) const = 0;
    virtual QSharedPointer<const EvidenceBaseline> currentEvidenceBaseline() const = 0;
    // Null in a session without an evidence recorder.
    virtual AcquisitionEvidence *acquisitionEvidence() const = 0;
    virtual void cancelCapture() = 0;
    // The baseline, index rows and files of a capture given up before it was sealed go.
    virtual void discardAbandonedCapture(const QString &evidenceId) = 0;
    // Fails the running standalone download, if there is one.
    virtual void cancelStandaloneDownload() = 0;
    virtual bool sessionEnding() const = 0;

    virtual void setIsBusy(bool value) = 0;
    virtual void setIsScreenshot(bool value) = 0;
    virtual void setCanNavigate(bool value) = 0;
    // The acquisition window; null before QML gave it.
    virtual QWindow *captureWindow() const = 0;

    // The main side's web profile; null before its first view.
    virtual QQuickWebEngineProfile *mainProfile() const = 0;
    // Null without automatic cookie consent handling.
    virtual CookieConsentController *cookieConsent() const = 0;
    // Null in a review.
    virtual Crawler *crawler() const = 0;
    virtual void stopCrawl() = 0;
    virtual Scrapper *scrapper() const = 0;
    // Names the evidence in the warning of incomplete social metadata.
    virtual void noteIncompleteSocialEvidence(const QString &evidenceId) = 0;

    // The engine's autoscroll run of the evidence has started.
    virtual void autoscrollStarted(const QString &evidenceId) = 0;
    virtual qint64 activeAutoscrollAttempt() const = 0;
    virtual bool autoscrollInProgress() const = 0;
    virtual void traceElementAutoscroll(QString stage, qlonglong attempt, QVariantMap state) = 0;
    // The readiness alone, for a run that records nothing.
    virtual void preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback,
                                    qlonglong diagnosticAttempt) = 0;
    // Calls done once the views are ready for a capture, or can not be made so.
    virtual void whenCaptureReady(const QVariant &left, const QVariant &right,
                                  std::function<void(bool)> done) = 0;

protected:
    ~EvidenceBaselineContext() = default;
};

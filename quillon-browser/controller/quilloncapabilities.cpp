// What the capability objects ask of the session.
#include "controller/quillon.h"
#include "controller/capture/autoscrollfinish.h"
#include "controller/capture/capturereadiness.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/screen/screenrecorder.h"
#include "controller/end/sessionend.h"
#include "controller/downloads/standalonedownload.h"
#include "controller/profiles/webprofiles.h"

#include "evidence/recorder/acquisitionevidence.h"

#include <QWindow>

qint64 Quillon::captureGeneration() const
{
    return m_captureGeneration;
}

// The pointer is borrowed from the services and can be null, so callers must test it and must not
// delete it.
AcquisitionEvidence *Quillon::acquisitionEvidence() const
{
    return m_services.acquisitionEvidence().data();
}

// A download has a single page, passed as left, and split tells on which side it is recorded. The
// two flags keep a failure from resetting the window and mark the request as a download's own, so
// that it is not treated as a capture that ends a running download.
void Quillon::prepareDownloadBaseline(QQuickItem *item, QQuickWebEngineView *view, bool split,
                                      std::function<void(bool)> done)
{
    BaselineCaptureRequest request;
    request.item = item;
    request.left = view;
    request.primaryIsSplit = split;
    request.resetUiOnFailure = false;
    request.forDownload = true;
    m_baselineCapture->prepare(request, std::move(done));
}

void Quillon::cancelBaselinePreparation(const QString &reason)
{
    m_baselineCapture->cancelPreparation(reason);
}

bool Quillon::recordCustodyEvent(Event *event)
{
    return recordEvent(event);
}

void Quillon::forgetIncompleteSocialEvidence(const QString &evidenceId)
{
    m_incompleteSocialEvidence.forget(evidenceId);
}

bool Quillon::sessionEnding() const
{
    return m_sessionEnd->ending();
}

CookieConsentController *Quillon::cookieConsent() const
{
    return m_captureParts.cookieConsent();
}

// Refers to the member itself: changes made through it alter the controller's state, and the
// reference must not outlive the controller.
RunningVideoEvidence &Quillon::runningVideo()
{
    return m_runningVideo;
}

void Quillon::announceVideoDownloadState()
{
    emit videoDownloadStateChanged();
}

int Quillon::takeDeferredEndReason()
{
    return m_sessionEnd->takeDeferredReason();
}

// Returns the new value and makes older captures stale. Going from 4 to 5, callbacks that hold 4
// fail isCaptureCurrent, so call this only when a new capture really begins.
qint64 Quillon::advanceCaptureGeneration()
{
    return ++m_captureGeneration;
}

void Quillon::cancelStandaloneDownload()
{
    m_standaloneDownload->cancelRunning();
}

QWindow *Quillon::captureWindow() const
{
    return m_qml.window();
}

QQuickWebEngineProfile *Quillon::mainProfile() const
{
    return m_webProfiles->mainProfile();
}

// The note stays until the same id is forgotten, as discardAbandonedCapture does for discarded
// evidence.
void Quillon::noteIncompleteSocialEvidence(const QString &evidenceId)
{
    m_incompleteSocialEvidence.note(evidenceId);
}

void Quillon::autoscrollStarted(const QString &evidenceId)
{
    m_autoscrollFinish->started(evidenceId);
}

qint64 Quillon::activeAutoscrollAttempt() const
{
    return m_autoscrollFinish->activeAttempt();
}

bool Quillon::autoscrollInProgress() const
{
    return m_autoscrollFinish->inProgress();
}

// The callback may run after this method has returned, so whatever it captures has to be guarded
// against destruction in the meantime.
void Quillon::whenCaptureReady(const QVariant &left, const QVariant &right,
                               std::function<void(bool)> done)
{
    m_readiness->whenReady(left, right, std::move(done), 0, 0);
}

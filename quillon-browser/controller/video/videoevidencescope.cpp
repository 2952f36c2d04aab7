/*
 * Ends a video evidence through the session and context interfaces and frees the controller for
 * the next capture. finish does the work; for a cancelled evidence it first stops the tracked web
 * downloads and removes what was stored. The destructor queues the same work if finish never ran.
 * Because the waits run events, the guarded controller pointer is tested again before the session
 * or context is used after them.
 */
#include "controller/video/videoevidencescope.h"
#include "controller/video/runningvideoevidence.h"
#include "controller/video/videoevidencecontext.h"

#include "controller/end/evidenceartifactremoval.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/evidencecontroller.h"

#include "capture/vevovovir.h"
#include "database/acquisitiondatabase.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QEventLoop>
#include <QMetaObject>
#include <QWebEngineDownloadRequest>

#include <utility>

namespace {

// Blocks the caller but keeps events running until the request finishes. A null or finished
// request returns at once, as its signal would not come again.
void waitUntilFinished(const QPointer<QWebEngineDownloadRequest> &request)
{
    if (!request || request->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, &loop,
                     &QEventLoop::quit);
    // Without this a request deleted before it finishes would leave the loop running for ever.
    QObject::connect(request, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

VideoEvidenceScope::VideoEvidenceScope(EvidenceController *session,
                                       VideoEvidenceContext *context, const QString &evidenceId,
                                       const QString &evidenceRoot,
                                       std::shared_ptr<std::atomic<bool>> cancellation)
    : m_controller(session->controllerObject())
    , m_session(session)
    , m_context(context)
    , m_evidenceId(evidenceId)
    , m_evidenceRoot(evidenceRoot)
    , m_cancellation(std::move(cancellation))
{
}

// This object is gone when the queued call runs, so the lambda copies the values and builds a new
// scope. That one calls finish itself, so its own destructor queues nothing further.
VideoEvidenceScope::~VideoEvidenceScope()
{
    if (m_finished || !m_controller)
        return;
    // Queued on the controller object: a call that would outlive it never runs.
    QMetaObject::invokeMethod(
        m_controller,
        [session = m_session, context = m_context, id = m_evidenceId, root = m_evidenceRoot,
         flag = m_cancellation] { VideoEvidenceScope(session, context, id, root, flag).finish(); },
        Qt::QueuedConnection);
}

const std::shared_ptr<std::atomic<bool>> &VideoEvidenceScope::cancellation() const
{
    return m_cancellation;
}

bool VideoEvidenceScope::cancelled() const
{
    return m_cancellation && m_cancellation->load();
}

void VideoEvidenceScope::finish()
{
    if (m_finished || !m_controller)
        return;
    // Set before the waits below, during which a second call could arrive.
    m_finished = true;
    VideoEvidenceContext &context = *m_context;
    context.runningVideo().setDownloading(false);
    context.announceVideoDownloadState();
    if (AcquisitionEvidence *evidence = context.acquisitionEvidence())
        evidence->RemoveEvidenceBaseline(m_evidenceId);
    if (cancelled()) {
        cancelTrackedDownloads();
        discardCancelledEvidence();
        if (!m_controller)
            return;
    }
    // Comes after the cancellation, because end clears the list of tracked downloads and the
    // evidence id.
    context.runningVideo().end();
    context.releaseCapture();
    // Zero and above are reasons to end the session; -1 means that no end was waiting.
    const int reason = context.takeDeferredEndReason();
    if (reason >= 0)
        context.endSession(reason);
}

void VideoEvidenceScope::cancelTrackedDownloads()
{
    // The waits below run events: a download that starts meanwhile is not ours.
    const QList<QPointer<QWebEngineDownloadRequest>> requests =
        m_context->runningVideo().trackedDownloads();
    for (const QPointer<QWebEngineDownloadRequest> &request : requests) {
        if (!request || !m_controller)
            continue;
        // Disconnected first, so the controller object no longer reacts to the cancellation
        // through its own slots.
        QObject::disconnect(request, nullptr, m_controller, nullptr);
        if (!request->isFinished())
            request->cancel();
        waitUntilFinished(request);
    }
}

void VideoEvidenceScope::discardCancelledEvidence()
{
    if (!m_controller)
        return;
    VideoEvidenceContext &context = *m_context;
    context.forgetIncompleteSocialEvidence(m_evidenceId);
    context.scrapper()->discardScrap();
    m_session->vevovovir()->resetCaptureContext();
    // The rows are discarded even if the files could not be removed, and either failure is logged
    // as critical.
    const bool filesRemoved = removeEvidenceArtifacts(m_evidenceRoot, m_evidenceId);
    const bool indexRemoved =
        m_session->acquisitionDatabase()->DiscardFailedVideoEvidence(m_evidenceId);
    qInfo().noquote() << "Video evidence cancellation cleanup" << m_evidenceId << "filesRemoved"
                      << filesRemoved << "indexRemoved" << indexRemoved;
    if (!filesRemoved || !indexRemoved)
        qCritical().noquote() << "Cancelled video evidence cleanup incomplete" << m_evidenceId;
    context.setEvidenceComment(QString());
    // The id is cleared only if the session still holds this evidence; a newer one is kept.
    if (m_session->session()->evidenceId() == m_evidenceId)
        m_session->session()->setEvidenceId(QString());
}

/*
 * Does the finishing of a video evidence directly on the Quillon object, whose members it reads
 * and resets. The normal path clears the download state, drops the baseline, ends the running
 * evidence and releases the capture. A cancelled evidence is cleaned up in between, and that part
 * waits in nested event loops, during which the controller may be destroyed.
 */
#include "controller/videoevidencescope.h"
#include "controller/sessionend.h"

#include "controller/evidenceartifactremoval.h"

#include "evidence/recorder/acquisitionevidence.h"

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

void waitUntilFinished(const QPointer<QWebEngineDownloadRequest> &request)
{
    if (!request || request->isFinished())
        return;
    // A local loop rather than a blocking wait: the finished signal needs event processing on this
    // thread to arrive.
    QEventLoop loop;
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, &loop,
                     &QEventLoop::quit);
    QObject::connect(request, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

Quillon::VideoEvidenceScope::VideoEvidenceScope(Quillon *controller, const QString &evidenceId,
                                                const QString &evidenceRoot,
                                                std::shared_ptr<std::atomic<bool>> cancellation)
    : m_controller(controller)
    , m_evidenceId(evidenceId)
    , m_evidenceRoot(evidenceRoot)
    , m_cancellation(std::move(cancellation))
{
}

// Nothing is left to do once finish has run or the controller has gone. Otherwise the work is
// deferred, so that no nested loop runs inside a destructor.
Quillon::VideoEvidenceScope::~VideoEvidenceScope()
{
    if (m_finished || !m_controller)
        return;
    QPointer<Quillon> controller = m_controller;
    QMetaObject::invokeMethod(
        controller,
        [controller, id = m_evidenceId, root = m_evidenceRoot, flag = m_cancellation] {
            // The temporary scope checks the controller pointer again in finish, and is destroyed
            // at the end of this statement.
            VideoEvidenceScope(controller, id, root, flag).finish();
        },
        Qt::QueuedConnection);
}

const std::shared_ptr<std::atomic<bool>> &Quillon::VideoEvidenceScope::cancellation() const
{
    return m_cancellation;
}

bool Quillon::VideoEvidenceScope::cancelled() const
{
    return m_cancellation && m_cancellation->load();
}

void Quillon::VideoEvidenceScope::finish()
{
    if (m_finished || !m_controller)
        return;
    m_finished = true;
    // The reference is valid only while m_controller is not null, hence the test after the
    // cancellation and before its next use.
    Quillon &controller = *m_controller;
    controller.m_runningVideo.setDownloading(false);
    emit controller.videoDownloadStateChanged();
    if (controller.m_acquisitionEvidence)
        controller.m_acquisitionEvidence->RemoveEvidenceBaseline(m_evidenceId);
    if (cancelled()) {
        cancelTrackedDownloads();
        discardCancelledEvidence();
        if (!m_controller)
            return;
    }
    controller.m_runningVideo.end();
    controller.releaseCapture();
    // Taken after the capture has been released, so a session end that waited for the video starts
    // with the controller free. It is the last step: nothing here touches the controller
    // afterwards.
    const int reason = controller.m_sessionEnd->takeDeferredReason();
    if (reason >= 0)
        controller.endSession(reason);
}

void Quillon::VideoEvidenceScope::cancelTrackedDownloads()
{
    // The waits below run events: a download that starts meanwhile is not ours.
    const QList<QPointer<QWebEngineDownloadRequest>> requests =
        m_controller->m_runningVideo.trackedDownloads();
    // The guarded pointers turn null when a request is deleted during an earlier wait; such
    // entries are skipped. Once the controller has gone, the remaining ones are skipped as well.
    for (const QPointer<QWebEngineDownloadRequest> &request : requests) {
        if (!request || !m_controller)
            continue;
        QObject::disconnect(request, nullptr, m_controller, nullptr);
        if (!request->isFinished())
            request->cancel();
        // Waiting here lets each transfer stop before the evidence files are removed.
        waitUntilFinished(request);
    }
}

void Quillon::VideoEvidenceScope::discardCancelledEvidence()
{
    if (!m_controller)
        return;
    Quillon &controller = *m_controller;
    controller.m_incompleteSocialEvidence.forget(m_evidenceId);
    controller.m_scrapper->discardScrap();
    controller.m_forensics->resetCaptureContext();
    const bool filesRemoved = removeEvidenceArtifacts(m_evidenceRoot, m_evidenceId);
    // Independent of the file result: with files left over, the index rows are still discarded and
    // the log shows filesRemoved false.
    const bool indexRemoved = controller.m_database->DiscardFailedVideoEvidence(m_evidenceId);
    qInfo().noquote() << "Video evidence cancellation cleanup" << m_evidenceId << "filesRemoved"
                      << filesRemoved << "indexRemoved" << indexRemoved;
    if (!filesRemoved || !indexRemoved)
        qCritical().noquote() << "Cancelled video evidence cleanup incomplete" << m_evidenceId;
    controller.setEvidenceComment(QString());
    // Events have run since the cancellation, so the session may hold another id by now, which
    // must stay.
    if (controller.m_session->evidenceId() == m_evidenceId)
        controller.m_session->setEvidenceId(QString());
}

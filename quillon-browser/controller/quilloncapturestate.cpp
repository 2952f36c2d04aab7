/*
 * Decides whether a capture is still the current one, finalises its evidence and cleans up after
 * captures that were given up. The session's evidence id and the generation counter together
 * identify a capture, and an ending session makes none current. Finalising looks up the baseline
 * by the session's id, checks it against that identity and checks again afterwards. Cancelling
 * marks the engine and frees the window, whereas discarding removes index rows first and files
 * only once that has succeeded. The calls that start, prepare or release an autoscroll are passed
 * on to the baseline capture object.
 */
#include "controller/quillon.h"
#include "controller/capture/enginecallbacks.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/end/sessionend.h"
#include "controller/profiles/renderercrashnotice.h"
#include "controller/end/evidenceartifactremoval.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/vevovovir.h"
#include "database/acquisitiondatabase.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QWindow>

// Both id and generation are needed: a second preparation for the same evidence keeps the id but
// advances the counter, so a callback with generation 7 is stale once the counter is at 8.
bool Quillon::isCaptureCurrent(const QString &evidenceId, qint64 generation) const
{
    return !m_sessionEnd->ending() && m_services.session()->evidenceId() == evidenceId
           && m_captureGeneration == generation;
}

bool Quillon::isBaselineCurrent(const EvidenceBaseline &baseline) const
{
    return isCaptureCurrent(baseline.evidenceId, qint64(baseline.generation));
}

// The result is found by id alone and may belong to an older generation, so callers that act on it
// also ask isBaselineCurrent. It is null without a recorder.
QSharedPointer<const EvidenceBaseline> Quillon::currentEvidenceBaseline() const
{
    if (!m_services.acquisitionEvidence())
        return {};
    return m_services.acquisitionEvidence()->GetEvidenceBaseline(
        m_services.session()->evidenceId());
}

// True means that the recorder accepted the evidence and the capture is still current afterwards.
// False does not prove that nothing was finalised, since a newer capture may have begun meanwhile.
bool Quillon::finalizeCurrentEvidence()
{
    if (!m_services.acquisitionEvidence())
        return false; // a review or a session whose container never opened
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (!baseline || !isBaselineCurrent(*baseline))
        return false;
    const QString left = QStringLiteral("left");
    const QString right = QStringLiteral("right");
    const bool accepted = m_services.acquisitionEvidence()->FinalizeEvidence(
        baseline->urlFor(left), baseline->urlFor(right), baseline->userAgentFor(left),
        baseline->userAgentFor(right), baseline->titleFor(left), baseline->titleFor(right),
        m_services.session()->evidenceType());
    // Gets the recorder's own answer, before the check below can turn the result to false.
    recordCrashNoticeOutcome(*baseline, accepted);
    // The finalisation may have run nested loops in which a newer capture began.
    return accepted && isBaselineCurrent(*baseline);
}

void Quillon::storeEvidenceComment()
{
    if (m_windowState.evidenceComment().isEmpty())
        return;
    const QString comment = m_windowState.evidenceComment().trimmed();
    const QString evidenceId = m_services.session()->evidenceId();
    if (!comment.isEmpty() && !evidenceId.isEmpty())
        m_services.database()->AddEvidenceMeta(evidenceId, comment);
    // Cleared even when nothing was stored, as for a comment of blanks alone, so that the text
    // does not pass to the next evidence.
    setEvidenceComment(QString());
}

void Quillon::recordCrashNoticeOutcome(const EvidenceBaseline &baseline, bool finalized)
{
    m_crashNotice->recordOutcome(baseline.evidenceId, finalized);
}

void Quillon::scheduleIdleCheck()
{
    m_crashNotice->scheduleCheck();
}

void Quillon::closePageShotProgress()
{
    // The QML function is found by its name at run time, so renaming it there breaks this call
    // without a compile error.
    if (QObject *root = m_qml.rootObject())
        QMetaObject::invokeMethod(root, "closePageShotProgress");
}

// An empty file counts as a failure just like a missing one, and so does a directory at that path.
bool Quillon::verifyWrittenFile(const QString &path, const QString &label) const
{
    const QFileInfo file(path);
    if (file.isFile() && file.size() > 0)
        return true;
    qCritical().noquote() << QStringLiteral("Quillon failed to create %1: %2").arg(label, path);
    return false;
}

void Quillon::releaseCapture()
{
    m_windowState.releaseCapture();
    scheduleIdleCheck();
}

// Marks the engine as cancelled by the user before the window is released. No evidence is removed
// here; a caller that wants that has to discard it separately.
void Quillon::cancelCapture()
{
    m_captureParts.captureEngine()->setPageShotCancelled(true);
    m_captureParts.captureEngine()->setEndStatus(Vevovovir::UserCancellation);
    releaseCapture();
    closePageShotProgress();
}

void Quillon::discardStoppedPageSources(const QString &evidenceId)
{
    // The files go only with their rows, as for a failed download.
    const bool indexRemoved = m_services.database()
                              && m_services.database()->DiscardStoppedPageSources(evidenceId);
    // When the rows could not be removed the files are not touched, and both values are logged as
    // false.
    const bool filesRemoved =
        indexRemoved
        && removePageSourceArtifacts(m_services.storage()->EvidenceRootDirectory()
                                         + QLatin1Char('/') + evidenceId,
                                     evidenceId);
    qInfo().noquote() << "Stopped capture page source cleanup" << evidenceId << "indexRemoved"
                      << indexRemoved << "filesRemoved" << filesRemoved;
    if (!indexRemoved || !filesRemoved)
        qCritical().noquote() << "Stopped capture page source cleanup incomplete" << evidenceId;
}

void Quillon::discardAbandonedCapture(const QString &evidenceId)
{
    // The stored baseline goes even if the rows turn out to be sealed and stay.
    if (m_services.acquisitionEvidence())
        m_services.acquisitionEvidence()->RemoveEvidenceBaseline(evidenceId);
    // An empty id names no evidence, so neither the index nor the disk may be touched for it.
    if (evidenceId.isEmpty())
        return;
    m_incompleteSocialEvidence.forget(evidenceId);
    // The files go only with their rows: a sealed evidence keeps both.
    const bool indexRemoved = m_services.database()
                              && m_services.database()->DiscardAbandonedEvidence(evidenceId);
    const bool filesRemoved =
        indexRemoved
        && removeEvidenceArtifactsAudited(m_services.storage()->EvidenceRootDirectory(),
                                          evidenceId, QStringLiteral("abandoned_capture"));
    qInfo().noquote() << "Abandoned capture cleanup" << evidenceId << "indexRemoved"
                      << indexRemoved << "filesRemoved" << filesRemoved;
    if (!indexRemoved || !filesRemoved)
        qCritical().noquote() << "Abandoned capture cleanup incomplete" << evidenceId;
}

void Quillon::discardSupersededCapture(const QString &evidenceId)
{
    // While the session still names this evidence it has not been superseded and must stay.
    if (m_services.session()->evidenceId() != evidenceId)
        discardAbandonedCapture(evidenceId);
}

// goOn is asked after each engine call, and false tells the caller to stop. True does not mean
// that both sources were taken: a cancelled page shot also returns true, with the second one
// skipped.
bool Quillon::takePageSources(QQuickWebEngineView *view, const QVariant &left,
                              const QVariant &right, const std::function<bool()> &goOn)
{
    m_captureParts.captureEngine()->takeMSHTML(view, Enums::MSHTMLRequestTypes::Start);
    if (!goOn())
        return false;
    if (m_captureParts.captureEngine()->pageShotCancelled())
        return true;
    m_captureParts.captureEngine()->takeSource(left, right, false, true);
    return goOn();
}

// Falls back step by step: 1 without a window, then the window's own ratio if positive, then the
// screen's, and 1 again if there is no screen.
double Quillon::windowDevicePixelRatio(QWindow *window)
{
    if (!window)
        return 1;
    if (window->devicePixelRatio() > 0)
        return window->devicePixelRatio();
    return window->screen() ? window->screen()->devicePixelRatio() : 1;
}

void onCaptureStarting(QObject *context)
{
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->captureStarting();
}

void Quillon::captureStarting()
{
    m_baselineCapture->captureStarting();
}

// finalizeCurrentEvidence does not use this check but the weaker isBaselineCurrent, so a page that
// has moved on does not by itself prevent the finalisation.
bool Quillon::isBaselineStillValid(const QSharedPointer<const EvidenceBaseline> &baseline) const
{
    return m_baselineCapture->isStillValid(baseline);
}

void Quillon::prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                       QJSValue callback)
{
    prepareAutoscrollCapture(std::move(webLeft), std::move(webRight), std::move(control),
                             std::move(callback), 0);
}

void Quillon::prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                       QJSValue callback, qlonglong diagnosticAttempt)
{
    m_baselineCapture->prepareAutoscrollCapture(webLeft, webRight, control, callback,
                                                diagnosticAttempt);
}

bool Quillon::releaseUnstartedCapture()
{
    return m_baselineCapture->releaseUnstartedCapture();
}

// The finishing step of an engine autoscroll run.
#include "controller/enginecallbacks.h"
#include "controller/quillon.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QTimer>

void onFinishingText(const QString &text, QObject *context)
{
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->finalize(text);
}

void Quillon::finalize(const QString &text)
{
    const QString evidenceId = m_session->evidenceId();
    const qint64 generation = m_captureGeneration;
    ++m_finalizationsInProgress;
    // The investigator's stop ends a run without a stop reason of the engine's
    // own; it is a stopped run all the same and must not close the session.
    const bool stopped =
        !m_forensics->captureStopReason().isEmpty() || m_forensics->pageShotCancelled();
    const qint64 attempt = m_forensics->isDiv() ? m_activeElementAttempt : 0;
    traceElementAutoscroll(QStringLiteral("native-finalize"), attempt,
                           {{QStringLiteral("justScroll"), m_forensics->justScroll()}});
    bool finalized = false;
    if (m_forensics->justScroll() != 0)
        finishScrollOnlyRun(attempt);
    else
        finalized = finishEvidenceRun(text, stopped, evidenceId, generation, attempt);
    closeAutoscrollRun(evidenceId, generation, finalized);
}

// A scroll-only run made no evidence; isScreenshot was never set for it.
void Quillon::finishScrollOnlyRun(qint64 attempt)
{
    qDebug() << "Quillon::finalizeJustScroll";
    setIsBusy(false);
    m_forensics->setJustScroll(0);
    m_forensics->setDoExpand(false);
    closePageShotProgress();
    traceElementAutoscroll(QStringLiteral("native-just-scroll-cleanup"), attempt,
                           {{QStringLiteral("success"), true}});
    if (m_activeElementAttempt == attempt)
        m_activeElementAttempt = 0;
}

// Stores the page source, finalises the evidence and releases the window;
// stops without releasing once a newer owner holds the capture state.
bool Quillon::finishEvidenceRun(const QString &text, bool stopped, const QString &evidenceId,
                                qint64 generation, qint64 attempt)
{
    qDebug() << "Quillon::finalize";
    // A stopped run with an empty text has no source to keep.
    if (m_forensics->doSource() && (!stopped || !text.isEmpty())) {
        const bool stored = savePageSource(text, true, true, true);
        if (!isCaptureCurrent(evidenceId, generation))
            return false;
        if (!stored)
            return failAutoscrollRun(QStringLiteral("failed to persist the page source"),
                                     QStringLiteral("native-finalize-source-failed"), attempt);
    }
    bool finalized = false;
    if (m_forensics->doSource() || m_forensics->doScreenshots()) {
        const bool accepted = finalizeAutoscrollEvidence();
        if (!isCaptureCurrent(evidenceId, generation))
            return false;
        if (!accepted)
            return failAutoscrollRun(QStringLiteral("evidence finalization failed"),
                                     QStringLiteral("native-finalize-evidence-failed"), attempt);
        finalized = true;
        storeEvidenceComment();
    }
    qDebug() << "Quillon::finalize after FinalizeEvidence";
    traceElementAutoscroll(QStringLiteral("native-finalize-success"), attempt,
                           {{QStringLiteral("success"), true}});
    setIsScreenshot(false);
    setIsBusy(false);
    endAutoscrollTrace(attempt);
    // canNavigate comes back with the closing steps, while the run is current.
    if (m_diskSpaceStoppedEvidenceId != evidenceId && m_autoclose && !stopped)
        endSession(1);
    return finalized;
}

bool Quillon::finalizeAutoscrollEvidence()
{
    if (!m_acquisitionEvidence)
        return false;
    return m_acquisitionEvidence->FinalizeEvidence(
        m_forensics->urlLeft().toString(), m_forensics->urlRight().toString(),
        m_configuration->lastDefaultAgent(), m_configuration->lastSplitAgent(),
        m_forensics->pageTitleLeft(), m_forensics->pageTitleRight(), m_session->evidenceType());
}

bool Quillon::failAutoscrollRun(const QString &failure, const QString &stage, qint64 attempt)
{
    qCritical().noquote() << "Quillon::finalize" << failure;
    traceElementAutoscroll(stage, attempt, {{QStringLiteral("success"), false}});
    releaseCapture();
    endAutoscrollTrace(attempt);
    return false;
}

void Quillon::endAutoscrollTrace(qint64 attempt)
{
    closePageShotProgress();
    traceElementAutoscroll(QStringLiteral("native-finalize-cleanup"), attempt, {});
    if (m_activeElementAttempt == attempt)
        m_activeElementAttempt = 0;
}

// Runs on every path; a superseded run only removes its baseline, settles
// the crash notice and leaves the window to the newer capture.
void Quillon::closeAutoscrollRun(const QString &evidenceId, qint64 generation, bool finalized)
{
    if (m_acquisitionEvidence)
        m_acquisitionEvidence->RemoveEvidenceBaseline(evidenceId);
    if (isCaptureCurrent(evidenceId, generation)) {
        m_forensics->completeCaptureContext();
        setCanNavigate(true);
        if (!evidenceId.isEmpty() && m_diskSpaceStoppedEvidenceId == evidenceId) {
            m_diskSpaceStoppedEvidenceId.clear();
            QTimer::singleShot(0, this, [this] { endSession(2); });
        }
    }
    EvidenceBaseline run;
    run.evidenceId = evidenceId;
    recordCrashNoticeOutcome(run, finalized);
    --m_finalizationsInProgress;
    scheduleIdleCheck();
}

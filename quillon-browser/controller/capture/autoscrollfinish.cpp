#include "controller/capture/autoscrollfinish.h"
#include "controller/capture/autoscrollfinishcontext.h"

#include "controller/base/controllerlog.h"
#include "evidence/recorder/evidencecontroller.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QTimer>

AutoscrollFinish::AutoscrollFinish(EvidenceController &controller,
                                   AutoscrollFinishContext &context)
    : m_controller(controller)
    , m_context(context)
{
}

bool AutoscrollFinish::inProgress() const
{
    return m_inProgress != 0;
}

void AutoscrollFinish::dispatched(qint64 attempt)
{
    m_activeAttempt = attempt;
}

qint64 AutoscrollFinish::activeAttempt() const
{
    return m_activeAttempt;
}

void AutoscrollFinish::stoppedForDiskSpace(const QString &evidenceId)
{
    m_diskSpaceStoppedEvidenceId = evidenceId;
}

void AutoscrollFinish::started(const QString &evidenceId)
{
    m_runEvidenceId = evidenceId;
}

void AutoscrollFinish::finish(const QString &text)
{
    Vevovovir *engine = m_controller.vevovovir();
    // A scroll-only run has no evidence of its own.
    const bool scrollOnly = engine->justScroll() != 0;
    // The gate of a run may raise the generation after the run began: only
    // the evidence id binds it.
    const QString evidenceId = scrollOnly || m_runEvidenceId.isEmpty()
                                   ? m_controller.session()->evidenceId()
                                   : m_runEvidenceId;
    m_runEvidenceId.clear();
    const qint64 generation = m_context.captureGeneration();
    ++m_inProgress;
    // The investigator's stop ends a run without a stop reason of the engine's
    // own; it is a stopped run all the same and must not close the session.
    const bool stopped = !engine->captureStopReason().isEmpty() || engine->pageShotCancelled();
    const qint64 attempt = engine->isDiv() ? m_activeAttempt : 0;
    m_context.traceElementAutoscroll(QStringLiteral("native-finalize"), attempt,
                                     {{QStringLiteral("justScroll"), engine->justScroll()}});
    bool finalized = false;
    if (scrollOnly)
        finishScrollOnlyRun(attempt);
    else
        finalized = finishEvidenceRun(text, stopped, evidenceId, generation, attempt);
    close(evidenceId, generation, finalized);
}

// A scroll-only run made no evidence; isScreenshot was never set for it.
void AutoscrollFinish::finishScrollOnlyRun(qint64 attempt)
{
    qCDebug(lcController) << "Quillon::finalizeJustScroll";
    m_context.setIsBusy(false);
    Vevovovir *engine = m_controller.vevovovir();
    engine->setJustScroll(0);
    engine->setDoExpand(false);
    // Left set, it would keep the engine from every later idle page source.
    engine->setNoEvidence(false);
    m_context.closePageShotProgress();
    m_context.traceElementAutoscroll(QStringLiteral("native-just-scroll-cleanup"), attempt,
                                     {{QStringLiteral("success"), true}});
    if (m_activeAttempt == attempt)
        m_activeAttempt = 0;
}

// Stores the page source, finalises the evidence and releases the window;
// stops without releasing once a newer owner holds the capture state.
bool AutoscrollFinish::finishEvidenceRun(const QString &text, bool stopped,
                                         const QString &evidenceId, qint64 generation,
                                         qint64 attempt)
{
    qCDebug(lcController) << "Quillon::finalize";
    // A newer capture holds the session: the run writes nothing into it.
    if (!m_context.isCaptureCurrent(evidenceId, generation))
        return false;
    Vevovovir *engine = m_controller.vevovovir();
    // A stopped run with an empty text has no source to keep.
    if (engine->doSource() && (!stopped || !text.isEmpty())) {
        const bool stored = m_context.savePageSource(text, true, true, true);
        if (!m_context.isCaptureCurrent(evidenceId, generation))
            return false;
        if (!stored)
            return fail(QStringLiteral("failed to persist the page source"),
                        QStringLiteral("native-finalize-source-failed"), attempt);
    }
    bool finalized = false;
    if (engine->doSource() || engine->doScreenshots()) {
        const bool accepted = finalizeEvidence();
        if (!m_context.isCaptureCurrent(evidenceId, generation))
            return false;
        if (!accepted)
            return fail(QStringLiteral("evidence finalization failed"),
                        QStringLiteral("native-finalize-evidence-failed"), attempt);
        finalized = true;
        m_context.storeEvidenceComment();
    }
    qCDebug(lcController) << "Quillon::finalize after FinalizeEvidence";
    m_context.traceElementAutoscroll(QStringLiteral("native-finalize-success"), attempt,
                                     {{QStringLiteral("success"), true}});
    m_context.setIsScreenshot(false);
    m_context.setIsBusy(false);
    endTrace(attempt);
    // canNavigate comes back with the closing steps, while the run is current.
    if (m_diskSpaceStoppedEvidenceId != evidenceId && m_context.autoclose() && !stopped)
        m_context.endSession(1);
    return finalized;
}

bool AutoscrollFinish::finalizeEvidence()
{
    AcquisitionEvidence *evidence = m_context.acquisitionEvidence();
    if (!evidence)
        return false;
    Vevovovir *engine = m_controller.vevovovir();
    const Configuration &configuration = *m_controller.configuration();
    return evidence->FinalizeEvidence(engine->urlLeft().toString(), engine->urlRight().toString(),
                                      configuration.lastDefaultAgent(),
                                      configuration.lastSplitAgent(), engine->pageTitleLeft(),
                                      engine->pageTitleRight(),
                                      m_controller.session()->evidenceType());
}

bool AutoscrollFinish::fail(const QString &failure, const QString &stage, qint64 attempt)
{
    qCCritical(lcController).noquote() << "Quillon::finalize" << failure;
    m_context.traceElementAutoscroll(stage, attempt, {{QStringLiteral("success"), false}});
    m_context.releaseCapture();
    endTrace(attempt);
    return false;
}

void AutoscrollFinish::endTrace(qint64 attempt)
{
    m_context.closePageShotProgress();
    m_context.traceElementAutoscroll(QStringLiteral("native-finalize-cleanup"), attempt, {});
    if (m_activeAttempt == attempt)
        m_activeAttempt = 0;
}

// Runs on every path; a superseded run only removes its baseline, settles
// the crash notice and leaves the window to the newer capture.
void AutoscrollFinish::close(const QString &evidenceId, qint64 generation, bool finalized)
{
    if (AcquisitionEvidence *evidence = m_context.acquisitionEvidence())
        evidence->RemoveEvidenceBaseline(evidenceId);
    if (m_context.isCaptureCurrent(evidenceId, generation)) {
        m_controller.vevovovir()->completeCaptureContext();
        m_context.setCanNavigate(true);
        if (!evidenceId.isEmpty() && m_diskSpaceStoppedEvidenceId == evidenceId) {
            m_diskSpaceStoppedEvidenceId.clear();
            // Queued on the controller: the call ends with it.
            AutoscrollFinishContext &context = m_context;
            QTimer::singleShot(0, m_controller.controllerObject(),
                               [&context] { context.endSession(2); });
        }
    }
    EvidenceBaseline run;
    run.evidenceId = evidenceId;
    m_context.recordCrashNoticeOutcome(run, finalized);
    --m_inProgress;
    m_context.scheduleIdleCheck();
}

#include "controller/quillon.h"

#include "controller/viewdiagnosticsregistry.h"
#include "controller/viewstartupdiagnostics.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/capturelog.h"
#include "enginebridge/webviewadapter.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

QString crashNoticeText(int outcome)
{
    switch (outcome) {
    case 1:
        return QCoreApplication::translate(
            "RendererCrashNotice", "The page renderer crashed. Reload the affected page to continue.");
    case 2:
        return QCoreApplication::translate(
            "RendererCrashNotice",
            "The page renderer crashed during evidence capture. Capture may be incomplete. Review "
            "the evidence before reloading the affected page.");
    case 3:
        return QCoreApplication::translate(
            "RendererCrashNotice",
            "The page renderer crashed. Evidence capture has ended and the data captured before "
            "the crash was saved. The capture is incomplete. Reload the affected page to "
            "continue.");
    case 4:
        return QCoreApplication::translate(
            "RendererCrashNotice",
            "The page renderer crashed. Evidence finalization failed. Existing files were "
            "retained, but the evidence package may be incomplete. Review the evidence before "
            "reloading the affected page.");
    default:
        return QString();
    }
}

} // namespace

void Quillon::noteRendererCrash(QQuickWebEngineView *view, int status)
{
    const QSharedPointer<ViewStartupDiagnostics> context = m_viewDiagnostics->existing(view);
    if (status == 0 || !context || context->review || m_sessionEnding)
        return;
    const QString evidenceId = capturedEvidenceShowing(view);
    if (m_pendingCrashNotice.outcome == 0)
        m_pendingCrashNotice.outcome = 1;
    if (!evidenceId.isEmpty() && evidenceId != m_pendingCrashNotice.evidenceId) {
        m_pendingCrashNotice.evidenceId = evidenceId;
        m_pendingCrashNotice.outcome = 2;
    }
    scheduleIdleCheck();
}

// The evidence being captured when one of its sides is this view; empty
// otherwise.
QString Quillon::capturedEvidenceShowing(QQuickWebEngineView *view) const
{
    if (!m_isScreenshot || !m_acquisitionEvidence)
        return QString();
    const auto baseline = currentEvidenceBaseline();
    if (!baseline || !isBaselineCurrent(*baseline))
        return QString();
    for (const BaselineSide &side : baseline->sides) {
        if (side.view == view)
            return baseline->evidenceId;
    }
    return QString();
}

void Quillon::runIdleCheck()
{
    m_idleCheckQueued = false;
    if (m_isBusy || m_sessionEnding || m_finalizationsInProgress > 0)
        return;
    const int outcome = m_pendingCrashNotice.outcome;
    m_pendingCrashNotice = CrashNotice();
    if (outcome == 0)
        return;
    qCInfo(lcBrowserCapture).noquote() << "Renderer crash notice outcome" << outcome;
    emit rendererCrashMessageRequested(crashNoticeText(outcome));
}

// A crashed renderer of an acquisition view: its notice, with the evidence
// it was showing.
#include "controller/quillon.h"
#include "controller/end/sessionend.h"
#include "controller/profiles/renderercrashnotice.h"
#include "controller/profiles/viewdiagnosticsregistry.h"
#include "controller/profiles/viewstartupdiagnostics.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"

#include "enginebridge/webviewadapter.h"

void Quillon::noteRendererCrash(QQuickWebEngineView *view, int status)
{
    const QSharedPointer<ViewStartupDiagnostics> context = m_viewDiagnostics->existing(view);
    if (status == 0 || !context || context->review || m_sessionEnd->ending())
        return;
    m_crashNotice->noteCrash(capturedEvidenceShowing(view));
    scheduleIdleCheck();
}

// The evidence being captured when one of its sides is this view; empty
// otherwise.
QString Quillon::capturedEvidenceShowing(QQuickWebEngineView *view) const
{
    if (!m_windowState.isScreenshot() || !m_services.acquisitionEvidence())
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

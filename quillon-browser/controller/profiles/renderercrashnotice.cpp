/*
 * Holds one outcome code for a renderer crash and turns it into a user text once the controller is
 * idle. noteCrash sets the code, recordOutcome replaces it when the affected evidence ends, and
 * the check queued by scheduleCheck emits the text and clears the state.
 */
#include "controller/profiles/renderercrashnotice.h"

#include "capture/capturelog.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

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

RendererCrashNotice::RendererCrashNotice(QObject *controller, std::function<bool()> idle)
    : m_controller(controller)
    , m_idle(std::move(idle))
{
}

void RendererCrashNotice::noteCrash(const QString &evidenceId)
{
    // A crash without an evidence id does not replace a code from 2 to 4.
    if (m_outcome == 0)
        m_outcome = 1;
    // A repeated crash of the same evidence keeps a recorded 3 or 4. Another id takes over with 2,
    // and outcomes for the former id are then ignored.
    if (!evidenceId.isEmpty() && evidenceId != m_evidenceId) {
        m_evidenceId = evidenceId;
        m_outcome = 2;
    }
}

void RendererCrashNotice::recordOutcome(const QString &evidenceId, bool finalized)
{
    if (m_outcome == 0 || evidenceId.isEmpty() || evidenceId != m_evidenceId)
        return;
    m_outcome = finalized ? 3 : 4;
}

void RendererCrashNotice::scheduleCheck()
{
    // Several calls before the check runs queue just one.
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    // Runs after the current call chain has released the busy state.
    QTimer::singleShot(0, m_controller, [this] { check(); });
}

void RendererCrashNotice::check()
{
    m_checkQueued = false;
    // While busy, the outcome is kept but no new check is queued, so scheduleCheck has to be
    // called again later.
    if (!m_idle())
        return;
    // Copied and cleared before the signal, so a crash noted by a directly connected slot is not
    // wiped out afterwards.
    const int outcome = m_outcome;
    m_outcome = 0;
    m_evidenceId.clear();
    if (outcome == 0)
        return;
    qCInfo(lcBrowserCapture).noquote() << "Renderer crash notice outcome" << outcome;
    emit noticeRequested(crashNoticeText(outcome));
}

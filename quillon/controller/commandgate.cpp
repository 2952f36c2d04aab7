#include "controller/commandgate.h"

#include <QDebug>

#include <utility>

CommandGate::CommandGate(Checks checks, QObject *parent)
    : QObject(parent), m_checks(std::move(checks))
{
}

CommandGate::Refusal CommandGate::refuse(const char *caller) const
{
    if (m_evidenceExportRunning) {
        qWarning() << "Evidence export still running; request rejected" << caller;
        return Refusal::EvidenceExport;
    }
    if (m_checks.integrityRunning()) {
        qWarning() << "Integrity verification still running; request rejected" << caller;
        return Refusal::IntegrityRun;
    }
    if (m_checks.captureStarting()) {
        qWarning() << "Acquisition capture startup is still completing; request rejected"
                   << caller;
        return Refusal::CaptureStartup;
    }
    if (m_checks.caseFilesBusy()) {
        qWarning() << "Case file operation still running; request rejected" << caller;
        return Refusal::CaseFileOperation;
    }
    return Refusal::None;
}

CommandGate::Refusal CommandGate::refuseDuringReviewCleanup(const char *caller) const
{
    const Refusal busy = refuse(caller);
    if (busy != Refusal::None)
        return busy;
    if (!m_checks.reviewCleanupRunning())
        return Refusal::None;
    qWarning() << "Blocked operation while acquisition review cleanup is running" << caller;
    return Refusal::ReviewCleanup;
}

bool CommandGate::caseHeld() const
{
    return m_checks.integrityRunning() || m_checks.reviewCleanupRunning()
           || m_caseOperationRunning || m_checks.browserRunning();
}

bool CommandGate::caseFree() const
{
    return !caseHeld() && !m_evidenceExportRunning && !m_checks.captureStarting();
}

void CommandGate::setEvidenceExportRunning(bool running)
{
    if (running == m_evidenceExportRunning)
        return;
    m_evidenceExportRunning = running;
    emit evidenceExportRunningChanged();
}

QScopeGuard<std::function<void()>> CommandGate::holdCaseOperation()
{
    const bool wasRunning = std::exchange(m_caseOperationRunning, true);
    emit caseOperationRunningChanged();
    return QScopeGuard<std::function<void()>>([this, wasRunning] {
        m_caseOperationRunning = wasRunning;
        emit caseOperationRunningChanged();
    });
}

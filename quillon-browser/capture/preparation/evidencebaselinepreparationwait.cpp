// The batch consent wait: the capture starts once the cookie consent has been
// quiet for the settling time without interruption, or at the deadline.
#include "evidencebaselinepreparation.h"
#include "capture/preparation/preparationlog.h"

#include <QDebug>
#include <QTimer>

namespace {
constexpr int ConsentTickMs = 100;
} // namespace

void EvidenceBaselinePreparation::waitForConsent(int deadlineMs)
{
    qCInfo(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId << "batch_consent_wait"
            << "settling_ms" << m_settlingMs << "deadline_ms" << deadlineMs;
    m_consentTimer = new QTimer(this);
    m_consentTimer->setInterval(ConsentTickMs);
    connect(m_consentTimer, &QTimer::timeout, this, &EvidenceBaselinePreparation::consentTick);
    // Not stopped when the consent settles earlier; consentDeadline then finds m_captureStarted or
    // m_ended set and returns.
    QTimer::singleShot(deadlineMs, this, &EvidenceBaselinePreparation::consentDeadline);
    m_consentTimer->start();
}

void EvidenceBaselinePreparation::consentTick()
{
    if (m_ended || m_captureStarted) {
        m_consentTimer->stop();
        return;
    }
    if (!m_isCurrent()) {
        cancel(QStringLiteral("evidence_replaced"));
        return;
    }
    if (!m_consentReady()) {
        // An interruption discards the quiet time gathered so far.
        m_consentSettleClock.invalidate();
        return;
    }
    if (!m_consentSettleClock.isValid()) {
        m_consentSettleClock.start();
        qCInfo(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId << "batch_consent_settling";
    }
    // Measured from the first ready tick and tested once a tick: with 250 ms to settle, ticks at
    // 100 and 200 ms go on waiting and the one at 300 ms captures. With 0 the first ready tick
    // captures.
    if (m_consentSettleClock.elapsed() < m_settlingMs)
        return;
    qCInfo(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId << "batch_consent_ready";
    endConsentWait();
}

void EvidenceBaselinePreparation::consentDeadline()
{
    if (m_ended || m_captureStarted)
        return;
    qCWarning(lcPreparation) << "Evidence baseline" << m_baseline.evidenceId
               << "batch_consent_wait_timeout; capturing current page";
    endConsentWait();
}

void EvidenceBaselinePreparation::endConsentWait()
{
    m_consentTimer->stop();
    // Also set at the deadline, so it tells that the wait is over, not that the consent was ready.
    m_baseline.consentWaitEnded = true;
    captureCurrentItem();
}

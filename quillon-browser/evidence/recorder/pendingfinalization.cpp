#include "pendingfinalization.h"

#include "evidence/recorder/finalizationrun.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

PendingFinalization::PendingFinalization(const QString &evidenceId, bool keepsBaseline)
    : m_evidenceId(evidenceId)
    , m_keepsBaseline(keepsBaseline)
    , m_dispatcher(QAbstractEventDispatcher::instance())
{
}

PendingFinalization::~PendingFinalization() = default;

const QString &PendingFinalization::evidenceId() const
{
    return m_evidenceId;
}

bool PendingFinalization::keepsBaseline() const
{
    return m_keepsBaseline;
}

bool PendingFinalization::finished() const
{
    return m_finished;
}

bool PendingFinalization::custodyEnded() const
{
    return m_custodyEnded || m_finished;
}

void PendingFinalization::markCustodyEnded()
{
    m_custodyEnded = true;
    wake();
}

void PendingFinalization::markFinished()
{
    m_finished = true;
    wake();
}

void PendingFinalization::wake() const
{
    if (m_dispatcher)
        m_dispatcher->wakeUp();
}

void serveEventsUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

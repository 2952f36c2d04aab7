/*
 * Adds up the trap's two counters and passes on the canary list; both referenced objects must
 * outlive this one.
 */
#include "escapewatch.h"

#include "canarywatcher.h"
#include "loopbacktrap.h"

EscapeWatch::EscapeWatch(LoopbackTrap &trap, CanaryWatcher &canaries)
    : m_trap(trap)
    , m_canaries(canaries)
{
}

int EscapeWatch::reached() const
{
    return m_trap.connections() + m_trap.datagrams();
}

QStringList EscapeWatch::canariesRead() const
{
    return m_canaries.touched();
}

void EscapeWatch::reset()
{
    m_trap.reset();
    m_canaries.reset();
}

#include "tickgapwatch.h"

#include <algorithm>

TickGapWatch::TickGapWatch(int intervalMs)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickGapWatch::tick);
}

void TickGapWatch::start()
{
    m_longestGapMs = 0;
    m_ticks = 0;
    m_clock.start();
    m_lastTickMs = 0;
    m_timer.start();
}

// The gap up to now counts too: a thread still blocked at the end has not
// ticked since.
void TickGapWatch::stop()
{
    m_timer.stop();
    if (!m_clock.isValid())
        return;
    m_longestGapMs = std::max(m_longestGapMs, m_clock.elapsed() - m_lastTickMs);
}

qint64 TickGapWatch::longestGapMs() const
{
    return m_longestGapMs;
}

int TickGapWatch::ticks() const
{
    return m_ticks;
}

void TickGapWatch::tick()
{
    const qint64 now = m_clock.elapsed();
    m_longestGapMs = std::max(m_longestGapMs, now - m_lastTickMs);
    m_lastTickMs = now;
    ++m_ticks;
}

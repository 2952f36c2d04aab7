#include "tickgapwatch.h"

TickGapWatch::TickGapWatch(int intervalMs)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickGapWatch::tick);
}

void TickGapWatch::start()
{
    m_longestGapMs = 0;
    m_longestGapEndMs = 0;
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
    if (m_clock.isValid())
        noteGapEndingAt(m_clock.elapsed());
}

qint64 TickGapWatch::longestGapMs() const
{
    return m_longestGapMs;
}

qint64 TickGapWatch::longestGapEndMs() const
{
    return m_longestGapEndMs;
}

qint64 TickGapWatch::elapsedMs() const
{
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

int TickGapWatch::ticks() const
{
    return m_ticks;
}

void TickGapWatch::tick()
{
    const qint64 now = m_clock.elapsed();
    noteGapEndingAt(now);
    m_lastTickMs = now;
    ++m_ticks;
}

void TickGapWatch::noteGapEndingAt(qint64 nowMs)
{
    if (nowMs - m_lastTickMs <= m_longestGapMs)
        return;
    m_longestGapMs = nowMs - m_lastTickMs;
    m_longestGapEndMs = nowMs;
}

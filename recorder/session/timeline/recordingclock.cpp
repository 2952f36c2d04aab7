/*
 * Measures the recording in nanoseconds of the monotonic clock and hands it out in milliseconds.
 * Start and stop are each stored once under the mutex, so a stop that comes first keeps the
 * timeline at 0 for good.
 */
#include "session/timeline/recordingclock.h"

#include <ctime>

namespace {

constexpr qint64 nsPerMs = 1000000;

} // namespace

qint64 RecordingClock::nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 RecordingClock::nowTicks()
{
    return nowNs() / 100;
}

qint64 RecordingClock::elapsedMsLocked() const
{
    if (!m_started)
        return 0;
    // A cut 1,500,001 ns after the start gives 2 ms here, where a clock still running would give
    // 1.
    if (m_stopRequested.load())
        return (m_stopNs - m_startNs + nsPerMs - 1) / nsPerMs;
    return (nowNs() - m_startNs) / nsPerMs;
}

qint64 RecordingClock::elapsedMs() const
{
    QMutexLocker locker(&m_mutex);
    return elapsedMsLocked();
}

qint64 RecordingClock::runningElapsedMs() const
{
    QMutexLocker locker(&m_mutex);
    if (!m_started || m_stopRequested.load())
        return -1;
    return elapsedMsLocked();
}

bool RecordingClock::requestStop()
{
    QMutexLocker locker(&m_mutex);
    if (m_stopRequested.load())
        return false;
    m_stopNs = nowNs();
    m_stopRequested.store(true);
    return true;
}

bool RecordingClock::isStarted() const
{
    QMutexLocker locker(&m_mutex);
    return m_started;
}

bool RecordingClock::startUnlessStopped()
{
    QMutexLocker locker(&m_mutex);
    if (m_stopRequested.load())
        return false;
    // Later calls keep the first start and still return true.
    if (!m_started) {
        m_startNs = nowNs();
        m_started = true;
    }
    return true;
}

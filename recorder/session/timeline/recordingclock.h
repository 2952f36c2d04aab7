#pragma once

#include <QMutex>
#include <QtGlobal>

#include <atomic>

// The recording timeline: started by the capture worker on its first usable
// frame, cut by the stop. Every member but stopRequested() takes the clock's
// own mutex; stopRequested is read without it by every loop.
class RecordingClock
{
public:
    // Monotonic clock, in nanoseconds and in the 100-ns ticks of frame times.
    static qint64 nowNs();
    static qint64 nowTicks();

    // 0 before the start; after a stop the cut-off rounded up, else the time
    // since the start rounded down.
    qint64 elapsedMs() const;
    // The elapsed time of a running timeline; -1 before the start and after a stop.
    qint64 runningElapsedMs() const;
    // True when this call made the request.
    bool requestStop();
    bool stopRequested() const { return m_stopRequested.load(); }
    bool isStarted() const;
    // Starts the timeline unless a stop came first; false then.
    bool startUnlessStopped();

private:
    qint64 elapsedMsLocked() const;

    mutable QMutex m_mutex;
    std::atomic<bool> m_stopRequested{false};
    bool m_started = false;
    qint64 m_startNs = 0;
    qint64 m_stopNs = 0;
};

#pragma once

#include "vevovovirlib_global.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A worker thread of its own that runs the tasks handed to it one at a time, in
// the order they came: the body sinks' store work, so that the engine's
// callbacks on the GUI thread only hand bytes over and never wait for a commit.
// Threads: post(), setSettle(), drain() and the destructor on any thread but the
// worker; the tasks and the settle run on the worker only and must not post or drain.
class VEVOVOVIRLIB_EXPORT BodyHandOff
{
public:
    using Task = std::function<void()>;

    BodyHandOff();
    // Runs what is still queued, then stops the worker.
    ~BodyHandOff();
    BodyHandOff(const BodyHandOff &) = delete;
    BodyHandOff &operator=(const BodyHandOff &) = delete;

    // bytes: what the task holds, counted until it has run.
    void post(Task task, qsizetype bytes = 0);
    // Runs the task after the settle of everything posted before it: a report
    // that must not come before what the earlier tasks held back is finished.
    void postSettled(Task task);
    // Run on the worker each time the queue has run empty after a task, before
    // drain() returns: what the tasks of a burst held back is finished there.
    void setSettle(Task settle);
    // Returns once every task posted before has run, and the settle after them.
    void drain();
    // The most bytes queued at once so far.
    qsizetype peakQueuedBytes() const;

private:
    struct Queued
    {
        Task task;
        qsizetype bytes = 0;
        bool settled = false;
    };

    void run();
    // Worker only, without the lock.
    void settle();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Queued> m_tasks;
    Task m_settle;
    qsizetype m_queuedBytes = 0;
    qsizetype m_peakBytes = 0;
    bool m_running = false; // a task taken off the queue has not yet returned
    bool m_stopping = false;
    std::thread m_worker;
};

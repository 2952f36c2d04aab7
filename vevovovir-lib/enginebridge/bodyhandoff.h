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
// A burst ends with endBurst(): the worker then runs the settle, which finishes
// what the burst's tasks held back (one commit for the burst's bodies), and after
// it the burst's settled tasks, the reports that must not come before that.
// Threads: post(), postSettled(), endBurst(), setSettle(), drain() and the
// destructor on any thread but the worker; the tasks and the settle run on the
// worker only and must not call the hand-off.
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
    // Runs the task after the settle of the burst it was posted in.
    void postSettled(Task task);
    // Ends the burst: the settle runs once what was posted before has run.
    void endBurst();
    // What the worker runs at the end of each burst.
    void setSettle(Task settle);
    // Ends the burst and returns once it is settled and every task posted
    // before has run.
    void drain();
    // The most bytes queued at once so far.
    qsizetype peakQueuedBytes() const;

private:
    enum class Kind : quint8 { Task, Settled, BurstEnd };
    struct Queued
    {
        Task task;
        qsizetype bytes = 0;
        Kind kind = Kind::Task;
    };

    void run();
    void enqueue(Queued queued);
    // Worker only, without the lock: the settle, then the burst's settled tasks.
    void settleBurst();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Queued> m_tasks;
    Task m_settle;
    std::deque<Task> m_settledTasks; // worker only: the burst's reports, in order
    qsizetype m_queuedBytes = 0;
    qsizetype m_peakBytes = 0;
    bool m_running = false; // a task taken off the queue has not yet returned
    bool m_stopping = false;
    std::thread m_worker;
};

/*
 * Runs queued tasks in order on one worker thread. Callers put entries on m_tasks under m_mutex;
 * the worker runs plain tasks as they come, sets settled ones aside, and at a burst end runs the
 * settle and then those. The mutex is released while a task runs, so callers can go on queueing.
 */
#include "bodyhandoff.h"

#include <algorithm>
#include <utility>

// m_worker is declared last, so the mutex, conditions and queues exist before run() starts using
// them.
BodyHandOff::BodyHandOff()
    : m_worker([this] { run(); })
{
}

BodyHandOff::~BodyHandOff()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void BodyHandOff::enqueue(Queued queued)
{
    {
        std::lock_guard lock(m_mutex);
        m_queuedBytes += queued.bytes;
        m_peakBytes = std::max(m_peakBytes, m_queuedBytes);
        m_tasks.push_back(std::move(queued));
    }
    m_wake.notify_one();
}

void BodyHandOff::post(Task task, qsizetype bytes)
{
    enqueue({std::move(task), bytes, Kind::Task});
}

void BodyHandOff::postSettled(Task task)
{
    enqueue({std::move(task), 0, Kind::Settled});
}

void BodyHandOff::endBurst()
{
    enqueue({nullptr, 0, Kind::BurstEnd});
}

void BodyHandOff::setSettle(Task settle)
{
    std::lock_guard lock(m_mutex);
    m_settle = std::move(settle);
}

void BodyHandOff::settleBurst()
{
    Task settle;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the settle runs without the lock; a long one does not block callers that
        // post.
        settle = m_settle;
    }
    if (settle)
        settle();
    while (!m_settledTasks.empty()) {
        const Task task = std::move(m_settledTasks.front());
        m_settledTasks.pop_front();
        task();
    }
}

void BodyHandOff::drain()
{
    endBurst();
    std::unique_lock lock(m_mutex);
    // An empty queue is not enough, because the last task may have been taken off but still be
    // running.
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

qsizetype BodyHandOff::peakQueuedBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peakBytes;
}

void BodyHandOff::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty()) {
            lock.unlock();
            settleBurst(); // a burst that was never ended
            return;        // stopping, and nothing is left to run
        }
        Queued next = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        lock.unlock();
        if (next.kind == Kind::Settled)
            m_settledTasks.push_back(std::move(next.task));
        else if (next.kind == Kind::BurstEnd)
            settleBurst();
        else
            next.task();
        // The task's captures go before the worker counts it as done.
        next.task = nullptr;
        lock.lock();
        m_running = false;
        m_queuedBytes -= next.bytes;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}

#include "bodyhandoff.h"

#include <algorithm>
#include <utility>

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

void BodyHandOff::post(Task task, qsizetype bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back({std::move(task), bytes});
        m_queuedBytes += bytes;
        m_peakBytes = std::max(m_peakBytes, m_queuedBytes);
    }
    m_wake.notify_one();
}

void BodyHandOff::postSettled(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back({std::move(task), 0, true});
    }
    m_wake.notify_one();
}

void BodyHandOff::settle()
{
    Task settle;
    {
        std::lock_guard lock(m_mutex);
        settle = m_settle;
    }
    if (settle)
        settle();
}

void BodyHandOff::setSettle(Task settle)
{
    std::lock_guard lock(m_mutex);
    m_settle = std::move(settle);
}

void BodyHandOff::drain()
{
    std::unique_lock lock(m_mutex);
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
        if (m_tasks.empty())
            return; // stopping, and nothing is left to run
        Queued next = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_running = true;
        lock.unlock();
        if (next.settled)
            settle();
        next.task();
        // The task's captures go before the worker counts it as done.
        next.task = nullptr;
        lock.lock();
        if (m_tasks.empty()) {
            lock.unlock();
            settle();
            lock.lock();
        }
        m_running = false;
        m_queuedBytes -= next.bytes;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}

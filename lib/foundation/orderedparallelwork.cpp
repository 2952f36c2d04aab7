/*
 * Lets pool threads finish items in any order while the calling thread delivers them by index. run
 * keeps a sliding window of started items, waits for the next index and delivers it; the state
 * list under the mutex is the link between the two sides.
 */
#include "foundation/orderedparallelwork.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRunnable>

#include <algorithm>
#include <exception>

OrderedParallelWork::OrderedParallelWork(int threads, int itemsPerThread)
    : m_window(qsizetype(std::max(threads, 1)) * std::max(itemsPerThread, 1))
{
    m_pool.setMaxThreadCount(std::max(threads, 1));
}

bool OrderedParallelWork::run(qsizetype count, const Work &work, const Delivery &deliver)
{
    {
        QMutexLocker lock(&m_mutex);
        m_states.assign(size_t(std::max<qsizetype>(count, 0)), State::Pending);
    }
    qsizetype started = 0;
    for (qsizetype next = 0; next < count; ++next) {
        // With a window of 4, items 0 to 3 start at once, and item 4 starts only after 0 was
        // delivered.
        for (; started < count && started < next + m_window; ++started)
            start(started, work);
        if (waitFor(next) == State::Failed || !deliver(next))
            return stop();
    }
    return true;
}

void OrderedParallelWork::start(qsizetype index, const Work &work)
{
    // Each path through the task must reach finish, or waitFor would block for good on a pending
    // item.
    m_pool.start(QRunnable::create([this, index, &work] {
        // Nothing may escape a pool thread; the run fails instead.
        try {
            work(index);
            finish(index, State::Done);
        } catch (const std::exception &e) {
            qCritical() << "OrderedParallelWork item" << index << "failed:" << e.what();
            finish(index, State::Failed);
        } catch (...) {
            qCritical() << "OrderedParallelWork item" << index << "failed";
            finish(index, State::Failed);
        }
    }));
}

void OrderedParallelWork::finish(qsizetype index, State state)
{
    QMutexLocker lock(&m_mutex);
    m_states[size_t(index)] = state;
    m_finished.wakeAll();
}

OrderedParallelWork::State OrderedParallelWork::waitFor(qsizetype index)
{
    QMutexLocker lock(&m_mutex);
    // Any item's end wakes the waiter, so item 5 may do so while 3 is awaited; hence the loop.
    while (m_states[size_t(index)] == State::Pending)
        m_finished.wait(&m_mutex);
    return m_states[size_t(index)];
}

// Items not yet begun are dropped; those running hold references into the caller's frame.
bool OrderedParallelWork::stop()
{
    m_pool.clear();
    m_pool.waitForDone();
    return false;
}

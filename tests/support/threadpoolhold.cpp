/*
 * Queues one blocking task per pool thread on a shared semaphore; release() hands out as many
 * permits, then zeroes the count so the destructor adds none.
 */
#include "threadpoolhold.h"

#include <QThreadPool>

ThreadPoolHold::ThreadPoolHold()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    m_threads = pool->maxThreadCount();
    const std::shared_ptr<QSemaphore> release = m_release;
    for (int n = 0; n < m_threads; ++n)
        pool->start([release] { release->acquire(); });
}

ThreadPoolHold::~ThreadPoolHold()
{
    release();
}

void ThreadPoolHold::release()
{
    m_release->release(m_threads);
    m_threads = 0;
}

#pragma once

#include <QSemaphore>

#include <memory>

// Keeps every thread of the global pool busy until release() or the end of
// its life, so work started meanwhile (a verification run, say) waits in the
// queue at its very first step. A holder still queued behind other work may
// start later: it shares the semaphore, which outlives this object.
class ThreadPoolHold
{
public:
    ThreadPoolHold();
    ~ThreadPoolHold();

    void release();

private:
    ThreadPoolHold(const ThreadPoolHold &) = delete;
    ThreadPoolHold &operator=(const ThreadPoolHold &) = delete;

    std::shared_ptr<QSemaphore> m_release = std::make_shared<QSemaphore>();
    int m_threads = 0;
};

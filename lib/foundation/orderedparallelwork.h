#pragma once

#include "norvalib_global.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <vector>

// Runs work(i) for every index on a pool of its own and hands the indices to deliver on
// the calling thread in index order, each once its own work and all before it are done.
// At most itemsPerThread items per pool thread are started ahead of the next delivery,
// so what the items hold stays bounded. One run at a time.
class NORVALIB_EXPORT OrderedParallelWork
{
public:
    // Runs on a pool thread; must leave its result where deliver finds it.
    using Work = std::function<void(qsizetype index)>;
    // Runs on the calling thread; false stops the run.
    using Delivery = std::function<bool(qsizetype index)>;

    explicit OrderedParallelWork(int threads = QThread::idealThreadCount(),
                                 int itemsPerThread = 16);

    // True when every index was delivered. False when deliver stopped the run or a work
    // item threw (logged); nothing after that index is delivered. Returns only after
    // every started item has ended.
    bool run(qsizetype count, const Work &work, const Delivery &deliver);

    // As run, with each item's result kept until its delivery: produce(i) runs on a pool
    // thread and returns the result, consume(i, result) gets it on the calling thread.
    template <typename Result, typename Produce, typename Consume>
    bool runWithResults(qsizetype count, Produce &&produce, Consume &&consume)
    {
        std::vector<Result> ring(static_cast<size_t>(m_window));
        const auto slot = [&](qsizetype i) -> Result & { return ring[size_t(i % m_window)]; };
        return run(
            count, [&](qsizetype i) { slot(i) = produce(i); },
            [&](qsizetype i) { return consume(i, slot(i)); });
    }

    // Items started and not yet delivered never exceed this: results kept in a ring of
    // this many slots (index % window) are never overwritten before their delivery.
    qsizetype window() const { return m_window; }

private:
    enum class State : char { Pending, Done, Failed };

    void start(qsizetype index, const Work &work);
    void finish(qsizetype index, State state);
    State waitFor(qsizetype index);
    bool stop();

    QThreadPool m_pool;
    qsizetype m_window;
    QMutex m_mutex;
    QWaitCondition m_finished;
    std::vector<State> m_states; // guarded by m_mutex
};

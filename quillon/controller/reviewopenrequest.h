#pragma once

#include <QAtomicInt>
#include <QtGlobal>

#include <optional>

// The investigator's request to open an acquisition for review: it runs its
// extraction at once, or waits for the previous review's cleanup and then
// resumes. Cancel reaches both. Lives on the GUI thread; only the cancel
// flag is read by the extraction on the pool.
class ReviewOpenRequest
{
public:
    enum class Resume {
        Stale, // a later request or a cancel came in between: nothing to do
        Open,  // the request goes on with its extraction
        Drop,  // it ends without opening
    };

    // A request that runs now; a waiting one no longer resumes.
    void run();
    // The generation a waiting request resumes with; none when one already
    // waits, since the first request's password and selection stay in force.
    std::optional<quint64> wait();
    // The cleanup a waiting request waited for has ended.
    Resume resume(quint64 generation, bool cleanupSucceeded, bool stillSelected);
    // True when a waiting request was dropped; a running extraction ends at
    // its next check and cleans up itself.
    bool cancel();
    bool cancelRequested() const { return m_cancelRequested.loadAcquire() != 0; }

private:
    QAtomicInt m_cancelRequested;
    bool m_waiting = false;
    // A waiting request resumes only while this still has its value.
    quint64 m_generation = 0;
};

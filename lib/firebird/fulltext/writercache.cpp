/*
 * Keeps the process's open index writers and commits each on a background thread once it is due,
 * and the rest on destruction. One mutex guards the map and the stop flag, and the thread holds it
 * while committing.
 */
#include "writercache.h"

#include <optional>

WriterCache &WriterCache::instance()
{
    static WriterCache cache;
    return cache;
}

// The thread is the last member declared, so it starts once everything it uses exists.
WriterCache::WriterCache()
    : m_policy(CommitPolicy::fromEnvironment())
    , m_committer([this] { commitWhenIdle(); })
{
}

WriterCache::~WriterCache()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Joined without the lock, which the thread needs to see the flag and end.
    m_committer.join();
    for (auto &[folder, index] : m_indexes) {
        if (index.isOpen())
            commitOrDiscard(index);
    }
}

PendingIndex *WriterCache::openIndex(const std::string &folder)
{
    const auto found = m_indexes.find(folder);
    return found != m_indexes.end() && found->second.isOpen() ? &found->second : nullptr;
}

void WriterCache::commitWhenIdle()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    while (!m_stopping) {
        std::optional<PendingIndex::Clock::time_point> next;
        const PendingIndex::Clock::time_point now = PendingIndex::Clock::now();
        for (auto &[folder, index] : m_indexes) {
            if (index.isDue(m_policy, now))
                commitOrDiscard(index);
            const std::optional<PendingIndex::Clock::time_point> due = index.dueTime(m_policy);
            if (due && (!next || *due < *next))
                next = due;
        }
        if (next)
            m_wake.wait_until(guard, *next);
        else
            m_wake.wait(guard);
    }
}

// Nobody is there to hear of a failure: the changes stay in the log, to be
// applied again by the next update.
void WriterCache::commitOrDiscard(PendingIndex &index)
{
    try {
        index.commit();
    } catch (...) {
        // An exception leaving the thread or the destructor would end the process.
        try {
            index.discard();
        } catch (...) {
        }
    }
}

#pragma once

#include "commitpolicy.h"
#include "pendingindex.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

// The writers the process keeps open between updates, by index folder. The
// engine calls from several attachments and threads: every use holds the
// cache's lock. A thread of its own commits what has waited the policy's
// delay without a further update (Xapian work only, no database access), and
// the process's end commits the rest.
class WriterCache
{
public:
    static WriterCache &instance();
    ~WriterCache();
    WriterCache(const WriterCache &) = delete;
    WriterCache &operator=(const WriterCache &) = delete;

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }
    const CommitPolicy &policy() const { return m_policy; }

    // With the lock held.
    PendingIndex &entry(const std::string &folder) { return m_indexes[folder]; }
    // The open writer of the folder; null when the process holds none.
    PendingIndex *openIndex(const std::string &folder);
    // Tells the committing thread that changes were applied; it looks once
    // the lock is free.
    void applied() { m_wake.notify_all(); }

private:
    WriterCache();
    void commitWhenIdle();
    static void commitOrDiscard(PendingIndex &index);

    const CommitPolicy m_policy;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::map<std::string, PendingIndex> m_indexes;
    std::thread m_committer;
};

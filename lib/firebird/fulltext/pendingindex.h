#pragma once

#include "commitpolicy.h"
#include "indexdefinition.h"

#include <xapian.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One index's writer kept open between updates: the log rows it applied but
// has not committed to the folder yet, and those whose changes the folder
// holds while the log still lists them. Searches of the writing process go
// through the open writer, which sees its own uncommitted changes.
class PendingIndex
{
public:
    using Clock = std::chrono::steady_clock;

    bool isOpen() const { return m_writer.has_value(); }
    // Takes the index's single writer; generation is the catalogue's.
    void open(Xapian::WritableDatabase writer, std::int64_t generation);
    Xapian::WritableDatabase &writer() { return *m_writer; }

    // Whether the change is applied, committed or not.
    bool knows(std::int64_t logId) const;
    // Applies a row's text, or removes its document when the row is gone.
    void apply(const LoggedChange &change, const std::optional<std::string> &text);
    // The writer was filled anew: commit at the next chance.
    void markRebuilt() { m_rebuilt = true; }
    bool isDue(const CommitPolicy &policy, Clock::time_point now) const;
    // When the oldest applied change becomes due by age; empty when none is.
    std::optional<Clock::time_point> dueTime(const CommitPolicy &policy) const;

    // Commits the applied changes under a new generation and releases the
    // writer, so that another process can update the index meanwhile.
    void commit();
    // Releases the writer; its applied changes count as not done, their log
    // rows being applied again by the next update.
    void discard();

    // Of the changes the log lists, the committed ones; committed rows the
    // log no longer lists are forgotten.
    std::vector<std::int64_t> committedAmong(const std::vector<LoggedChange> &changes);
    // The generation of the last commit, for the catalogue.
    std::int64_t committedGeneration() const { return m_committedGeneration; }
    void removed(const std::vector<std::int64_t> &logIds);

private:
    std::optional<Xapian::WritableDatabase> m_writer;
    std::set<std::int64_t> m_applied;
    std::set<std::int64_t> m_committed;
    std::size_t m_appliedBytes = 0;
    Clock::time_point m_appliedSince;
    bool m_rebuilt = false;
    std::int64_t m_baseGeneration = 0;
    std::int64_t m_committedGeneration = 0;
};

/*
 * Gathers changes in an open Xapian writer and commits them in batches. A change's log id moves
 * from m_applied to m_committed with the folder's commit and leaves m_committed once its log row
 * is gone, so it is not applied again in between. open() has to come before apply() and commit(),
 * which use the writer.
 */
#include "pendingindex.h"

#include "indexeddocument.h"
#include "indexstore.h"

#include <algorithm>

void PendingIndex::open(Xapian::WritableDatabase writer, std::int64_t generation)
{
    // With 7 in the folder and 5 in the catalogue the next commit writes 8; an empty writer counts
    // as -1, so the catalogue's 5 leads to 6.
    m_baseGeneration = std::max(IndexStore::generationOf(writer), generation);
    m_writer = std::move(writer);
}

bool PendingIndex::knows(std::int64_t logId) const
{
    return m_applied.count(logId) || m_committed.count(logId);
}

void PendingIndex::apply(const LoggedChange &change, const std::optional<std::string> &text)
{
    if (text)
        m_writer->replace_document(IndexedDocument::idTerm(change.rowId),
                                   IndexedDocument::make(change.rowId, *text));
    else
        m_writer->delete_document(IndexedDocument::idTerm(change.rowId));
    if (m_applied.empty())
        m_appliedSince = Clock::now();
    m_applied.insert(change.logId);
    m_appliedBytes += text ? text->size() : 0;
}

bool PendingIndex::isDue(const CommitPolicy &policy, Clock::time_point now) const
{
    // A refilled writer has to be committed even when no logged change was applied to it.
    if (m_rebuilt)
        return true;
    if (m_applied.empty())
        return false;
    return m_applied.size() >= policy.documents || m_appliedBytes >= policy.bytes
           || now - m_appliedSince >= policy.delay;
}

std::optional<PendingIndex::Clock::time_point> PendingIndex::dueTime(
    const CommitPolicy &policy) const
{
    if (!m_writer || m_applied.empty())
        return std::nullopt;
    return m_appliedSince + policy.delay;
}

void PendingIndex::commit()
{
    const std::int64_t generation = m_baseGeneration + 1;
    IndexStore::commit(*m_writer, generation);
    m_committedGeneration = generation;
    m_committed.insert(m_applied.begin(), m_applied.end());
    discard();
}

void PendingIndex::discard()
{
    m_applied.clear();
    m_appliedBytes = 0;
    m_rebuilt = false;
    if (!m_writer)
        return;
    // close() would also write what is pending; the log still lists it, so
    // that is harmless, and the lock is given back either way.
    Xapian::WritableDatabase writer = std::move(*m_writer);
    // Emptied before close(), so that isOpen() is false even if close() throws.
    m_writer.reset();
    writer.close();
}

std::vector<std::int64_t> PendingIndex::committedAmong(const std::vector<LoggedChange> &changes)
{
    std::set<std::int64_t> listed;
    std::vector<std::int64_t> result;
    for (const LoggedChange &change : changes) {
        if (m_committed.count(change.logId)) {
            listed.insert(change.logId);
            result.push_back(change.logId);
        }
    }
    // With 3, 4 and 9 committed and 4, 9 and 10 listed, 4 and 9 are returned and 3 is forgotten;
    // the caller must therefore pass the index's full list.
    m_committed.swap(listed);
    return result;
}

// Called after the transaction that deleted the log rows has committed; if that fails, the ids
// stay known and the deletion is tried again by the next update.
void PendingIndex::removed(const std::vector<std::int64_t> &logIds)
{
    for (const std::int64_t logId : logIds)
        m_committed.erase(logId);
}

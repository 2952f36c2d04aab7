#include "entrypointguard.h"
#include "indexcatalogue.h"
#include "indexrecovery.h"
#include "indexstore.h"
#include "owntransaction.h"
#include "pendingindex.h"
#include "relationrows.h"
#include "routinecontext.h"
#include "sqlsession.h"
#include "writercache.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

std::vector<LoggedChange> changesOf(const std::vector<LoggedChange> &changes,
                                    const std::string &relation)
{
    std::vector<LoggedChange> result;
    for (const LoggedChange &change : changes) {
        if (change.relation == relation)
            result.push_back(change);
    }
    return result;
}

// Applies to the cached writer the changes it has not applied yet, opening
// it (rebuilt when the folder cannot serve the index) when the process holds
// none, and commits the folder when the policy says so.
void apply(const RoutineContext &routine, SqlSession &session, const IndexStore &store,
           const IndexDefinition &index, const std::vector<LoggedChange> &changes,
           PendingIndex &pending, const CommitPolicy &policy)
{
    RelationRows rows(session, index);
    try {
        for (const LoggedChange &change : changes) {
            if (pending.knows(change.logId))
                continue;
            if (!pending.isOpen()) {
                std::string reason;
                Xapian::WritableDatabase writer = store.writer(&reason);
                if (!reason.empty()) {
                    IndexRecovery::fill(routine, session, writer, index, reason);
                    pending.markRebuilt();
                }
                pending.open(writer, index.generation);
            }
            pending.apply(change, rows.text(change.rowId));
        }
        if (pending.isDue(policy, PendingIndex::Clock::now()))
            pending.commit();
    } catch (const Xapian::Error &) {
        pending.discard();
        throw;
    }
}

// Brings every index up to the committed log in a transaction of its own: a
// change still uncommitted (or rolled back) by its writer never reaches an
// index. Xapian commits are deferred (see WriterCache); a log row is removed,
// and the index's generation raised, only once its change is committed to
// the folder, so a crash meanwhile loses nothing the next update cannot
// apply again.
void updateIndexes(const RoutineContext &routine)
{
    OwnTransaction transaction(routine.status(), routine.master(), routine.attachment());
    SqlSession session(routine.status(), routine.master(), routine.attachment(),
                       transaction.get());
    IndexCatalogue catalogue(session);
    // Updates of one process follow one another, each seeing what the one
    // before applied and removed.
    WriterCache &cache = WriterCache::instance();
    const std::unique_lock<std::mutex> lock = cache.lock();
    const std::vector<LoggedChange> changes = catalogue.changes();
    // Asked only when an index has work: a database whose index set-up failed
    // still has its log emptied.
    std::optional<std::string> directory;
    std::vector<std::pair<PendingIndex *, std::vector<std::int64_t>>> done;
    std::vector<LoggedChange> unindexed = changes;
    for (const IndexDefinition &index : catalogue.all()) {
        const std::vector<LoggedChange> own = changesOf(changes, index.relation);
        unindexed.erase(std::remove_if(unindexed.begin(), unindexed.end(),
                                       [&index](const LoggedChange &change) {
                                           return change.relation == index.relation;
                                       }),
                        unindexed.end());
        if (own.empty())
            continue;
        if (!directory)
            directory = routine.ftsDirectory();
        const IndexStore store(*directory, index);
        PendingIndex &pending = cache.entry(store.path());
        // The committing thread looks once the lock is free, however this
        // update ends.
        cache.applied();
        apply(routine, session, store, index, own, pending, cache.policy());
        const std::vector<std::int64_t> committed = pending.committedAmong(own);
        if (committed.empty())
            continue;
        catalogue.setGeneration(index.name, pending.committedGeneration());
        for (const std::int64_t logId : committed)
            catalogue.removeChange(logId);
        done.emplace_back(&pending, committed);
    }
    for (const LoggedChange &change : unindexed)
        catalogue.removeChange(change.logId);
    transaction.commit();
    for (const auto &[pending, logIds] : done)
        pending->removed(logIds);
}

} // namespace

// FTS$UPDATE_INDEXES: brings every index up to the committed log.
FB_UDR_BEGIN_PROCEDURE(fts_update_indexes)
FB_UDR_EXECUTE_PROCEDURE
{
    EntryPointGuard::run(status, [&] {
        const RoutineContext routine(status, context);
        updateIndexes(routine);
    });
}

FB_UDR_FETCH_PROCEDURE
{
    return false;
}
FB_UDR_END_PROCEDURE

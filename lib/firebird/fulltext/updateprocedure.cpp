#include "entrypointguard.h"
#include "indexcatalogue.h"
#include "indexeddocument.h"
#include "indexrecovery.h"
#include "indexstore.h"
#include "owntransaction.h"
#include "relationrows.h"
#include "routinecontext.h"
#include "sqlsession.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Applies the committed changes of the log to every index, then removes them,
// in a transaction of its own: a change still uncommitted (or rolled back) by
// its writer never reaches an index. Each index is held by its writer until
// the log's removal is committed, so a second updater meanwhile fails and the
// changes it would have applied stay queued.
void updateIndexes(const RoutineContext &routine)
{
    OwnTransaction transaction(routine.status(), routine.master(), routine.attachment());
    SqlSession session(routine.status(), routine.master(), routine.attachment(),
                       transaction.get());
    IndexCatalogue catalogue(session);
    const std::vector<LoggedChange> changes = catalogue.changes();
    // Asked only when an index has work: a database whose index set-up failed
    // still has its log emptied.
    std::optional<std::string> directory;
    std::vector<Xapian::WritableDatabase> writers;
    for (const IndexDefinition &index : catalogue.all()) {
        std::vector<std::int64_t> rowIds;
        for (const LoggedChange &change : changes) {
            if (change.relation == index.relation)
                rowIds.push_back(change.rowId);
        }
        if (rowIds.empty())
            continue;
        // A folder that cannot serve the index is rebuilt; a search would too.
        if (!directory)
            directory = routine.ftsDirectory();
        const IndexStore store(*directory, index);
        std::string reason;
        Xapian::WritableDatabase writer = store.writer(&reason);
        if (!reason.empty())
            IndexRecovery::fill(routine, session, writer, index, reason);
        RelationRows rows(session, index);
        for (const std::int64_t id : rowIds) {
            if (const std::optional<std::string> text = rows.text(id))
                writer.replace_document(IndexedDocument::idTerm(id),
                                        IndexedDocument::make(id, *text));
            else
                writer.delete_document(IndexedDocument::idTerm(id));
        }
        const std::int64_t generation =
            std::max(IndexStore::generationOf(writer), index.generation) + 1;
        IndexStore::commit(writer, generation);
        catalogue.setGeneration(index.name, generation);
        writers.push_back(writer);
    }
    for (const LoggedChange &change : changes)
        catalogue.removeChange(change.logId);
    transaction.commit();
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

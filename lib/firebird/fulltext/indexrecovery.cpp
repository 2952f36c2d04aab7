/*
 * Rebuilds an index from its relation's rows: rebuild() obtains an empty writer, and fill() loads
 * it and logs the reason.
 */
#include "indexrecovery.h"

#include "indexstore.h"
#include "rebuildlog.h"
#include "relationrows.h"
#include "routinecontext.h"

void IndexRecovery::fill(const RoutineContext &context, SqlSession &session,
                         Xapian::WritableDatabase &writer, const IndexDefinition &index,
                         const std::string &reason)
{
    RelationRows rows(session, index);
    IndexStore::fill(writer, rows);
    RebuildLog(context.rootDirectory()).write(index.name, context.databaseFile(), reason);
}

void IndexRecovery::rebuild(const RoutineContext &context, SqlSession &session,
                            const IndexStore &store, const IndexDefinition &index,
                            const std::string &reason)
{
    Xapian::WritableDatabase writer = store.emptyWriter();
    fill(context, session, writer, index, reason);
    // The commit comes last and takes the generation from the declaration passed in; an exception
    // in fill() leaves before it is reached.
    IndexStore::commit(writer, index.generation);
}

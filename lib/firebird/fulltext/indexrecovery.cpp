#include "indexrecovery.h"

#include "indexstore.h"
#include "rebuildlog.h"
#include "relationrows.h"
#include "routinecontext.h"

Xapian::WritableDatabase IndexRecovery::rebuild(const RoutineContext &context, SqlSession &session,
                                                const IndexStore &store,
                                                const IndexDefinition &index,
                                                const std::string &reason)
{
    RelationRows rows(session, index);
    Xapian::WritableDatabase database = store.rebuild(rows, index.generation);
    RebuildLog(context.rootDirectory()).write(index.name, context.databaseFile(), reason);
    return database;
}

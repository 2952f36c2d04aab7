#pragma once

#include "indexdefinition.h"

#include <xapian.h>

#include <string>

class IndexStore;
class RoutineContext;
class SqlSession;

// An index rebuilt from the rows its session sees, with the rebuild's line
// in the runtime's log.
class IndexRecovery
{
public:
    static Xapian::WritableDatabase rebuild(const RoutineContext &context, SqlSession &session,
                                            const IndexStore &store, const IndexDefinition &index,
                                            const std::string &reason);
};

#pragma once

#include "indexdefinition.h"

#include <xapian.h>

#include <string>

class IndexStore;
class RoutineContext;
class SqlSession;

// An index made anew from the rows its session sees, with the rebuild's line
// in the runtime's log.
class IndexRecovery
{
public:
    // Fills an empty writer (not committed).
    static void fill(const RoutineContext &context, SqlSession &session,
                     Xapian::WritableDatabase &writer, const IndexDefinition &index,
                     const std::string &reason);
    // Replaces the folder's content and commits it.
    static void rebuild(const RoutineContext &context, SqlSession &session,
                        const IndexStore &store, const IndexDefinition &index,
                        const std::string &reason);
};

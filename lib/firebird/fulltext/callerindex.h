#pragma once

#include "indexdefinition.h"
#include "indexstore.h"
#include "routinecontext.h"
#include "sqlsession.h"

#include <string>

// One call's named index, read in its caller's transaction: the declaration
// from the catalogue and the folder of the database's ftsDirectory.
class CallerIndex
{
public:
    CallerIndex(::Firebird::ThrowStatusWrapper *status, ::Firebird::IExternalContext *context,
                const std::string &name);
    CallerIndex(const CallerIndex &) = delete;
    CallerIndex &operator=(const CallerIndex &) = delete;

    const RoutineContext &routine() const { return m_routine; }
    SqlSession &session() { return m_session; }
    const IndexDefinition &index() const { return m_index; }
    const IndexStore &store() const { return m_store; }

private:
    RoutineContext m_routine;
    SqlSession m_session;
    // Before the store, which refers to it.
    IndexDefinition m_index;
    IndexStore m_store;
};

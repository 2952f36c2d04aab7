/*
 * Builds the members in their declared order, each from those before it; an undeclared name ends
 * construction with the catalogue's FulltextError.
 */
#include "callerindex.h"

#include "indexcatalogue.h"

CallerIndex::CallerIndex(::Firebird::ThrowStatusWrapper *status,
                         ::Firebird::IExternalContext *context, const std::string &name)
    : m_routine(status, context)
    , m_session(status, m_routine.master(), m_routine.attachment(), m_routine.callerTransaction())
    , m_index(IndexCatalogue(m_session).get(name))
    , m_store(m_routine.ftsDirectory(), m_index)
{
}

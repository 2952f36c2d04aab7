/*
 * Holds the caller's attachment and transaction for one call and finds the index folder for them:
 * a query gives the database name, and fts.ini under the runtime root gives the directory for it.
 */
#include "routinecontext.h"

#include "ftsconfig.h"
#include "sqlsession.h"

RoutineContext::RoutineContext(::Firebird::ThrowStatusWrapper *status,
                               ::Firebird::IExternalContext *context)
    : m_status(status)
    , m_master(context->getMaster())
    , m_attachment(context->getAttachment(status))
    , m_transaction(context->getTransaction(status))
{
}

RoutineContext::~RoutineContext()
{
    m_transaction->release();
    m_attachment->release();
}

std::string RoutineContext::rootDirectory() const
{
    return m_master->getConfigManager()->getRootDirectory();
}

std::string RoutineContext::databaseFile() const
{
    // 255 characters of up to 4 bytes each in UTF8 make the 1020 bytes of this field.
    FB_MESSAGE(Name, ::Firebird::ThrowStatusWrapper, (FB_INTL_VARCHAR(1020, Utf8CharSet), name))
    name(m_status, m_master);
    SqlSession(m_status, m_master, m_attachment, m_transaction)
        .execute("SELECT CAST(RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') AS VARCHAR(255) CHARACTER "
                 "SET UTF8) FROM RDB$DATABASE",
                 nullptr, nullptr, name.getMetadata(), name.getData());
    return std::string(name->name.str, name->name.length);
}

// Nothing is cached: each call runs the query for the database name again.
std::string RoutineContext::ftsDirectory() const
{
    return FtsConfig(rootDirectory() + "/fts.ini").directoryFor(databaseFile());
}

#include "foundation/sqlquerywrapper.h"

#include <QSqlDatabase>

#include <utility>

SqlQueryWrapper::SqlQueryWrapper(const QSqlDatabase &db)
    : query(db)
{
}

// A moved-from QSqlQuery has no private part and cannot even be finished, so the
// source is left holding an idle query without a connection.
SqlQueryWrapper::SqlQueryWrapper(SqlQueryWrapper &&other) noexcept
    : query(static_cast<QSqlResult *>(nullptr))
{
    query.swap(other.query);
}

SqlQueryWrapper &SqlQueryWrapper::operator=(SqlQueryWrapper &&other) noexcept
{
    query.swap(other.query);
    return *this;
}

SqlQueryWrapper::~SqlQueryWrapper()
{
    query.finish();
    query.clear();
}

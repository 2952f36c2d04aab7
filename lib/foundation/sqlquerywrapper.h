#pragma once

#include "norvalib_global.h"

#include <QSqlQuery>

class QSqlDatabase;

// Holds one query; destroying the holder finishes and clears the query first, so
// no result set is left active on its connection. Movable, not copyable: a copy
// would share the result that the other holder finishes.
class NORVALIB_EXPORT SqlQueryWrapper
{
public:
    explicit SqlQueryWrapper(const QSqlDatabase &db);
    SqlQueryWrapper(SqlQueryWrapper &&other) noexcept;
    SqlQueryWrapper &operator=(SqlQueryWrapper &&other) noexcept;
    SqlQueryWrapper(const SqlQueryWrapper &) = delete;
    SqlQueryWrapper &operator=(const SqlQueryWrapper &) = delete;
    ~SqlQueryWrapper();

    QSqlQuery query;
};

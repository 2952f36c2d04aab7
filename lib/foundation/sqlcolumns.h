#pragma once

#include <QLatin1String>

// Column names shared by the library's SQLite and Firebird tables.
namespace SqlColumns {

// The integer key column of every table.
inline constexpr QLatin1String Id("ID");

} // namespace SqlColumns

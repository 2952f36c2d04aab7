#pragma once

#include "norvalib_global.h"

#include <nlohmann/json.hpp>

namespace json_logic {

// nlohmann-json's operator== and operator< with numbers compared by value:
// the library casts an unsigned integer above the signed range to a negative
// one, so that it took 18446744073709551615 for -1.

// Equal values: numbers of any kind by value, arrays and objects member by member.
NORVALIB_EXPORT bool valuesEqual(const nlohmann::json &a, const nlohmann::json &b);

// Two numbers of any kind, by value; false beside a NaN.
NORVALIB_EXPORT bool numberLess(const nlohmann::json &a, const nlohmann::json &b);

}

#pragma once

#include "norvalib_global.h"

#include <nlohmann/json.hpp>

namespace json_logic {

// One direction of "==": a number equals a number of the same value, 0 false
// and 1 true, a string whose leading number is within the double epsilon of it
// (std::invalid_argument or std::out_of_range when the string holds none or one
// out of range), an empty array when it is 0 and a one-element array of itself;
// anything else equals only what the library's operator== matches.
NORVALIB_EXPORT bool loose_equals(const nlohmann::json &x, const nlohmann::json &y);

}

#pragma once

#include "norvalib_global.h"

#include <nlohmann/json.hpp>

namespace json_logic {

// A number unchanged; a boolean or an array as the integer 1 or 0 (an array by
// whether it has elements); a string by its leading number, as a double. Other
// values, and strings without a number, raise JsonLogicException.
NORVALIB_EXPORT nlohmann::json cast_to_number(const nlohmann::json &value);

}

#pragma once

#include "norvalib_global.h"

#include <nlohmann/json.hpp>

namespace json_logic {

// False for false, zero and NaN, the empty string and array, null, every
// object, binary and discarded values; true for everything else.
NORVALIB_EXPORT bool truthy(const nlohmann::json &value);

}

#pragma once

#include "norvalib_global.h"

#include <optional>
#include <string>

namespace json_logic {

// The number reading shared by "var", "==" and cast_to_number, in the "C" form
// whatever the process's locale: white space first is skipped, the longest
// number at the start is read and the rest ignored.

// A base-10 integer; none when no digit starts the text, std::out_of_range
// ("stoi argument out of range") when it does not fit in 32 signed bits.
NORVALIB_EXPORT std::optional<int> readLeadingInt(const std::string &text);

// A decimal or hexadecimal floating-point number, an infinity or a NaN;
// std::invalid_argument ("invalid stod argument") when none starts the text,
// std::out_of_range ("stod argument out of range") beyond the double range.
NORVALIB_EXPORT double readLeadingDouble(const std::string &text);

}

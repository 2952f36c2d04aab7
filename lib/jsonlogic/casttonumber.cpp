/*
 * Turns a JSON value into a number by testing its type in turn; numbers come first, so an integer
 * never takes a detour through double.
 */
#include "casttonumber.h"

#include "jsonlogicexception.h"
#include "numberreading.h"

#include <stdexcept>

namespace json_logic {

namespace {
const char *const CastName = "json_logic::cast_to_number";
}

nlohmann::json cast_to_number(const nlohmann::json &value)
{
    if (value.is_number())
        return value;
    if (value.is_boolean())
        return std::int64_t{value.get<bool>() ? 1 : 0};
    if (value.is_array())
        return std::int64_t{value.empty() ? 0 : 1};
    if (value.is_string()) {
        // Standard logic errors from reading the text become JsonLogicException with the same
        // message.
        try {
            return readLeadingDouble(value.get_ref<const std::string &>());
        } catch (const std::logic_error &error) {
            throw JsonLogicException(CastName, error.what());
        }
    }
    throw JsonLogicException(CastName, "Invalid cast to a number");
}

}

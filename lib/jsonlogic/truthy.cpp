/*
 * Decides the truth of a JSON value from its stored type, without converting between types.
 */
#include "truthy.h"

#include <cmath>

namespace json_logic {

bool truthy(const nlohmann::json &value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::boolean:
        return value.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return value.get<std::int64_t>() != 0;
    case nlohmann::json::value_t::number_unsigned:
        return value.get<std::uint64_t>() != 0;
    case nlohmann::json::value_t::number_float: {
        const double number = value.get<double>();
        // NaN differs from 0.0, so the first test alone would make it true.
        return number != 0.0 && !std::isnan(number);
    }
    case nlohmann::json::value_t::string:
        // Only the length counts, so "0" and "false" are true.
        return !value.get_ref<const std::string &>().empty();
    case nlohmann::json::value_t::array:
        return !value.empty();
    default:
        return false;
    }
}

}

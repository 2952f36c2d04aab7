#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace json_logic {

// The low 32 bits of an integer of either kind, as "%" and "substr" use them.
inline std::int32_t low32Bits(const nlohmann::json &integer)
{
    const std::uint64_t bits = integer.is_number_unsigned()
                                   ? integer.get<std::uint64_t>()
                                   : static_cast<std::uint64_t>(integer.get<std::int64_t>());
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

}

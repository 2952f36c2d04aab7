/*
 * Compares JSON values with the library's operators, except where a signed integer meets an
 * unsigned one; that pair is decided by sign first and then as unsigned 64-bit values. valuesEqual
 * and its array and object helpers call each other, so the rule holds at every depth.
 */
#include "valuecomparison.h"

#include <cstdint>

namespace json_logic {

namespace {

bool mixedSigns(const nlohmann::json &a, const nlohmann::json &b)
{
    // is_number_integer() is true for unsigned values too, so the second test is what separates
    // the two kinds.
    return a.is_number_integer() && b.is_number_integer()
           && a.is_number_unsigned() != b.is_number_unsigned();
}

bool isNegative(const nlohmann::json &integer)
{
    return !integer.is_number_unsigned() && integer.get<std::int64_t>() < 0;
}

bool arraysEqual(const nlohmann::json &a, const nlohmann::json &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!valuesEqual(a[i], b[i]))
            return false;
    }
    return true;
}

bool objectsEqual(const nlohmann::json &a, const nlohmann::json &b)
{
    // With equal sizes and unique keys, finding each key of a in b is enough.
    if (a.size() != b.size())
        return false;
    for (auto member = a.begin(); member != a.end(); ++member) {
        const auto other = b.find(member.key());
        if (other == b.end() || !valuesEqual(*member, *other))
            return false;
    }
    return true;
}

}

bool valuesEqual(const nlohmann::json &a, const nlohmann::json &b)
{
    if (mixedSigns(a, b))
        return !isNegative(a) && !isNegative(b)
               && a.get<std::uint64_t>() == b.get<std::uint64_t>();
    if (a.is_array() && b.is_array())
        return arraysEqual(a, b);
    if (a.is_object() && b.is_object())
        return objectsEqual(a, b);
    return a == b;
}

bool numberLess(const nlohmann::json &a, const nlohmann::json &b)
{
    if (mixedSigns(a, b)) {
        // At most one side can be negative here, since the other is unsigned; for -1 and
        // 18446744073709551615 this returns true before -1 is cast.
        if (isNegative(a) || isNegative(b))
            return isNegative(a);
        return a.get<std::uint64_t>() < b.get<std::uint64_t>();
    }
    return a < b;
}

}

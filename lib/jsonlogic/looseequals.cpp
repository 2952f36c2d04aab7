/*
 * Tests one direction of loose equality, converting the right side to suit a number on the left.
 */
#include "looseequals.h"

#include "numberreading.h"
#include "valuecomparison.h"

#include <cmath>
#include <limits>

namespace json_logic {

bool loose_equals(const nlohmann::json &x, const nlohmann::json &y)
{
    // Everything below reads x as a number.
    if (!x.is_number())
        return valuesEqual(x, y);
    if (y.is_number() && valuesEqual(x, y))
        return true;
    if ((x == 0 && y == false) || (x == 1 && y == true))
        return true;
    if (y.is_string()) {
        const double number = readLeadingDouble(y.get_ref<const std::string &>());
        return std::fabs(x.get<double>() - number) < std::numeric_limits<double>::epsilon();
    }
    if (y.is_array()) {
        if (y.empty())
            return x == 0;
        // The element is compared without conversion, so 1 matches [1] but not ["1"].
        return y.size() == 1 && valuesEqual(x, y.front());
    }
    return false;
}

}

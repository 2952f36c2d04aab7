#pragma once

#include <nlohmann/json.hpp>

namespace json_logic {

class IJsonLogic
{
public:
    virtual ~IJsonLogic() = default;

    // Evaluates a rule against the data; every failure leaves it as an
    // exception derived from std::exception.
    virtual nlohmann::json apply(const nlohmann::json &logic, const nlohmann::json &data) = 0;
};

}

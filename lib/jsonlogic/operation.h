#pragma once

#include <nlohmann/json.hpp>

#include <functional>

namespace json_logic {

// One operation of the evaluator: it receives its argument array unevaluated
// and the current data, and evaluates what it needs itself.
using Operation =
    std::function<nlohmann::json(const nlohmann::json &arguments, const nlohmann::json &data)>;

}

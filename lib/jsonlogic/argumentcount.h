#pragma once

#include "jsonlogicexception.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace json_logic {

// An operation's count error: its message ends in the count received.
[[noreturn]] inline void raiseCountError(const char *qualifiedName, const char *message,
                                         std::size_t count)
{
    throw JsonLogicException(qualifiedName, message + std::to_string(count));
}

// Raises the count error unless the operation received exactly `count` arguments.
inline void expectArgumentCount(const nlohmann::json &arguments, std::size_t count,
                                const char *qualifiedName, const char *message)
{
    if (arguments.size() != count)
        raiseCountError(qualifiedName, message, arguments.size());
}

}

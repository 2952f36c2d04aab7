#pragma once

#include "norvalib_global.h"

#include <exception>
#include <string>

namespace json_logic {

class NORVALIB_EXPORT JsonLogicException : public std::exception
{
public:
    // Keeps "[" + name + "] " + message.
    JsonLogicException(const std::string &qualifiedName, const std::string &message);
    // Keeps the text unchanged, for an error passed on with its own text.
    explicit JsonLogicException(const std::string &text);

    const char *what() const noexcept override;

private:
    std::string text;
};

}

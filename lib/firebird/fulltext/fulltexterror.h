#pragma once

#include <stdexcept>
#include <string>

// A failure the caller can act on; its text reaches the caller as the text of
// a Firebird error.
class FulltextError : public std::runtime_error
{
public:
    explicit FulltextError(const std::string &text)
        : std::runtime_error(text)
    {
    }
};

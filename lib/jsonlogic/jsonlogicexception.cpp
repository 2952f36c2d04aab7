/*
 * Puts the full error text together at construction, so what() only hands out a pointer that stays
 * valid while the exception lives.
 */
#include "jsonlogicexception.h"

namespace json_logic {

JsonLogicException::JsonLogicException(const std::string &qualifiedName,
                                       const std::string &message)
    : text("[" + qualifiedName + "] " + message)
{
}

JsonLogicException::JsonLogicException(const std::string &text)
    : text(text)
{
}

const char *JsonLogicException::what() const noexcept
{
    return text.c_str();
}

}

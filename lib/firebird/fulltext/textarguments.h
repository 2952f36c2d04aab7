#pragma once

#include "fulltexterror.h"
#include "udr.h"

#include <string>

// The text of a VARCHAR input of an entry point; a NULL is refused.
template <unsigned N>
std::string textArgument(const ::Firebird::FbVarChar<N> &value, const ISC_SHORT isNull,
                         const char *what)
{
    if (isNull)
        throw FulltextError(std::string("Full-text procedure: ") + what + " must not be NULL");
    return std::string(value.str, value.length);
}

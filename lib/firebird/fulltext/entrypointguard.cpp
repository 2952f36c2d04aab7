#include "entrypointguard.h"

void EntryPointGuard::raise(::Firebird::ThrowStatusWrapper *status, const std::string &text)
{
    // The status copies the string, so the vector may point into text.
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text.c_str()), isc_arg_end};
    throw ::Firebird::FbException(status, vector);
}

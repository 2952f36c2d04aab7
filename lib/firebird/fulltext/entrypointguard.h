#pragma once

#include "udr.h"

#include <xapian.h>

#include <exception>
#include <string>

// The module runs inside the engine: no exception other than the API's own
// FbException, which the interface turns into the caller's status, may leave
// an entry point.
namespace EntryPointGuard {

// Sets status to an error with text and throws it as the API's exception.
[[noreturn]] void raise(::Firebird::ThrowStatusWrapper *status, const std::string &text);

template <typename Body>
auto run(::Firebird::ThrowStatusWrapper *status, Body body) -> decltype(body())
{
    try {
        return body();
    } catch (const ::Firebird::FbException &) {
        throw;
    } catch (const Xapian::Error &error) {
        raise(status, "Full-text index failure: " + error.get_description());
    } catch (const std::exception &error) {
        raise(status, error.what());
    } catch (...) {
        raise(status, "Full-text module: unexpected failure");
    }
}

} // namespace EntryPointGuard

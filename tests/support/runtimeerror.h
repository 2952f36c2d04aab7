#pragma once

#include <QString>

#include <exception>
#include <utility>

// The message of the standard exception a call throws, as UTF-8 text; empty when
// it returns normally. For code that reports failure by throwing.
template <typename Call>
QString runtimeError(Call &&call)
{
    try {
        std::forward<Call>(call)();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

#pragma once

#include <cstdlib>
#include <memory>

// An xcb reply or error, which the caller owns and frees with free().
struct FreeXcbReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

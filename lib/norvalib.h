#pragma once

#include "norvalib_global.h"

// Registers the library's resources and meta types; safe to call any number
// of times from any thread. Always returns 1.
extern "C" NORVALIB_EXPORT int initializeLibrary();

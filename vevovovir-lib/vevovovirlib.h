#pragma once

#include "vevovovirlib_global.h"

// Registers the library's resources; safe to call any number of times from
// any thread. Always returns 1.
extern "C" VEVOVOVIRLIB_EXPORT int initializeVevovovirLibrary();

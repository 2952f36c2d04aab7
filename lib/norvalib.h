#pragma once

#include "norvalib_global.h"

// Makes the library's resources and the compiled code of its QML documents and
// scripts available to QML engines, and registers its meta types; call it
// before loading any QML document. Safe to call any number of times from any
// thread. Always returns 1.
extern "C" NORVALIB_EXPORT int initializeLibrary();

#include "vevovovirlib.h"

extern "C" int initializeVevovovirLibrary()
{
    // The library's resources register themselves when it is loaded; nothing
    // else needs a one-time set-up yet.
    return 1;
}

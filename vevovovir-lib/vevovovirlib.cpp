#include "vevovovirlib.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerLibraryResources()
{
    Q_INIT_RESOURCE(scripts);
}

extern "C" int initializeVevovovirLibrary()
{
    static std::once_flag once;
    std::call_once(once, registerLibraryResources);
    return 1;
}

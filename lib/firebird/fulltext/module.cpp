#include "udr.h"

// The module's registration with the UDR engine; the procedures register
// themselves from their own files.
FB_UDR_IMPLEMENT_ENTRY_POINT

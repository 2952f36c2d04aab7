#pragma once

// The Firebird UDR interface as the module uses it: errors of the API are
// thrown as Firebird::FbException and turned back into status by each entry
// point's guard.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

// Firebird's character set number of UTF8, for the messages' text fields.
constexpr unsigned Utf8CharSet = 4;

#pragma once

#include "vevovovirlib_global.h"

#include <QLoggingCategory>

// Capture lines (start, guard, snapshot, page shot): the browser writes this
// category even when logging is off.
// Exported by hand: Qt 6.4 has no exported form of the declaring macro.
VEVOVOVIRLIB_EXPORT const QLoggingCategory &lcBrowserCapture();

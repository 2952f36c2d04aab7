#pragma once

#include <QLoggingCategory>

// Capture lines (start, guard, snapshot, page shot): the browser writes this
// category even when logging is off.
Q_DECLARE_LOGGING_CATEGORY(lcBrowserCapture)

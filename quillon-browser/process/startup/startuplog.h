#pragma once

#include <QLoggingCategory>

// The start-up's own categories; the browser log writes them whatever the
// logging switch says, so every level is enabled.
Q_DECLARE_LOGGING_CATEGORY(lcStartup)        // "sablonet.startup"
Q_DECLARE_LOGGING_CATEGORY(lcBrowserStartup) // "sablonet.browser.startup"

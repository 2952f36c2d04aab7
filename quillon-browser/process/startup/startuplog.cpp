#include "process/startup/startuplog.h"

Q_LOGGING_CATEGORY(lcStartup, "sablonet.startup", QtDebugMsg)
Q_LOGGING_CATEGORY(lcBrowserStartup, "sablonet.browser.startup", QtDebugMsg)

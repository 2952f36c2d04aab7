/*
 * Defines the logging category that capture messages are written to.
 */
#include "capture/capturelog.h"

Q_LOGGING_CATEGORY(lcBrowserCapture, "sablonet.browser.capture")

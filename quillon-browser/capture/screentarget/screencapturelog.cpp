/*
 * Defines a logging category that can be filtered by its own name.
 */
#include "capture/screentarget/screencapturelog.h"

Q_LOGGING_CATEGORY(lcScreenCapture, "sablonet.browser.screencapture")

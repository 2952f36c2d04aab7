/*
 * Defines the logging category that the interception warnings are written to.
 */
#include "interceptionlog.h"

Q_LOGGING_CATEGORY(lcInterception, "sablonet.browser.interception")

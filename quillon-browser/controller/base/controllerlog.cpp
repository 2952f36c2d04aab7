/*
 * Defines the logging category under the name that logging filter rules match.
 */
#include "controller/base/controllerlog.h"

Q_LOGGING_CATEGORY(lcController, "sablonet.browser.controller")

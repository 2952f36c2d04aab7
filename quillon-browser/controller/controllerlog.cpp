/*
 * Defines the logging category through which the controller's sources write messages.
 */
#include "controller/controllerlog.h"

Q_LOGGING_CATEGORY(lcController, "sablonet.browser.controller")

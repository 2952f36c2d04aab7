/*
 * Defines the logging category that the baseline preparation writes to.
 */
#include "preparationlog.h"

Q_LOGGING_CATEGORY(lcPreparation, "sablonet.browser.preparation")

/*
 * Defines the logging category to which the custody sources write their messages.
 */
#include "custody/chain/custodylog.h"

Q_LOGGING_CATEGORY(lcCustody, "sablonet.browser.custody")

/*
 * Defines the category under which the I2P sources log.
 */
#include "process/i2p/i2plog.h"

Q_LOGGING_CATEGORY(lcI2p, "sablonet.browser.i2p")

/*
 * Defines the logging category to which the root certificate list reports its failures.
 */
#include "hostfactslog.h"

Q_LOGGING_CATEGORY(lcHostFacts, "sablonet.hostfacts")

#include "systemguard/systemguardlog.h"

Q_LOGGING_CATEGORY(lcSystemGuard, "sablonet.systemguard")

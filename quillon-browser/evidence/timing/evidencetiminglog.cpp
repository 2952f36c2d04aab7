/*
 * Defines the logging category, enabled from debug level upwards by default.
 */
#include "evidence/timing/evidencetiminglog.h"

Q_LOGGING_CATEGORY(lcEvidenceTiming, "sablonet.evidence.timing", QtDebugMsg)

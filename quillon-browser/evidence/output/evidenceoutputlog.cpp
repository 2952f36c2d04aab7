/*
 * Defines the logging category under which the evidence output code reports its failures.
 */
#include "evidenceoutputlog.h"

Q_LOGGING_CATEGORY(lcEvidenceOutput, "sablonet.evidence.output")

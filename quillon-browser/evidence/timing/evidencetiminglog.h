#pragma once

#include <QLoggingCategory>

// Every level is enabled: the records are meant to be collected, and the
// browser log writes this category whatever the logging switch says.
Q_DECLARE_LOGGING_CATEGORY(lcEvidenceTiming) // "sablonet.evidence.timing"

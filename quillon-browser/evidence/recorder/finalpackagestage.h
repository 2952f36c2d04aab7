#pragma once

#include "evidence/recorder/timestampstageoutcome.h"

#include <QStringList>

class FinalizationRun;

// One package attempt series: the required and optional members, then, when
// that fails, the required members alone.
struct PackageAttemptResult
{
    bool success = false;
    bool requiredOnlyFallbackAttempted = false;
    bool requiredOnlyFallbackUsed = false;
    int compressionAttemptCount = 0;
    QStringList members; // given to (or prepared for) the last attempt
};

PackageAttemptResult packageWithFallback(FinalizationRun &run, const QStringList &requiredMembers,
                                         const QStringList &optionalMembers);

// The last stage: the final package with its timestamp event, the timing
// records, both archives tested, then the evidence directory removed.
// False when it stopped the finalisation.
bool runFinalPackageStage(FinalizationRun &run, TimestampStageOutcome &timestamps);

#pragma once

#include "evidence/recorder/timestampstageoutcome.h"

class FinalizationRun;

// The timestamp stage: with real-time timestamping, the archive summary is
// timestamped by both services and the sound files are chosen for the
// package; without it, stale timestamp files are cleared. Never stops the
// finalisation.
TimestampStageOutcome runTimestampStage(FinalizationRun &run);

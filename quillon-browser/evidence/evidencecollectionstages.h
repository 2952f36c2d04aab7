#pragma once

class FinalizationRun;

// The web collection stages (page MHTML to social metadata). False when they
// stopped the finalisation; true also when the run ended early for the
// right-side repeat (see FinalizationRun::ok and the caller).
bool runEvidenceCollectionStages(FinalizationRun &run, bool *endedForRepeat);

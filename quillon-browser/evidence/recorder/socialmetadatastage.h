#pragma once

class FinalizationRun;

// The social post metadata captured with the evidence baseline: its files
// recorded as evidence, its records kept for the local evidence report. Does
// nothing without a baseline holding social records. False when it stopped
// the finalisation.
bool saveSocialMetadata(FinalizationRun &run);

#pragma once

class FinalizationRun;

// The stages of one finalisation, in order, on the task's pool thread; ends
// at the first stop.
void runFinalizationPipeline(FinalizationRun &run);

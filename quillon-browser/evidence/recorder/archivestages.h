#pragma once

class FinalizationRun;

// The hash list, the working archive of the evidence directory, the two
// evidence reports and the archive summary. False when they stopped the
// finalisation.
bool runArchiveAndReportStages(FinalizationRun &run);

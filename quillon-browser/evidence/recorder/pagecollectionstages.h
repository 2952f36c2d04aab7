#pragma once

class FinalizationRun;

// The page's MHTML from the capture engine, for an autoscroll page source or
// page shot that ended normally. Its outcome never stops the finalisation.
void requestPageMhtml(FinalizationRun &run);
// The images the page loaded, one file with its summary and event per
// distinct URL. None when the capture stopped with a reason. False when it
// stopped the finalisation.
bool saveImageResources(FinalizationRun &run);
// The videos downloaded during the capture, when the configuration dumps
// them and the capture did not stop with a reason. False when it stopped the
// finalisation.
bool collectDownloadedVideos(FinalizationRun &run);

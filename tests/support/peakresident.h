#pragma once

#include <QtGlobal>

// The process's peak resident size (VmHWM), for tests that bound the memory a piece
// of work takes. Linux only.

// Starts the peak afresh from the current resident size; fails the running test
// when the kernel refuses.
void resetPeakResident();

// The peak in KiB, or -1 when it cannot be read.
qint64 peakResidentKiB();

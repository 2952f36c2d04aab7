#pragma once

#include <QtGlobal>

#include <functional>

// The process's peak resident size (VmHWM), for tests that bound the memory a piece
// of work takes. Linux only.

// Starts the peak afresh from the current resident size; fails the running test
// when the kernel refuses.
void resetPeakResident();

// The peak in KiB, or -1 when it cannot be read.
qint64 peakResidentKiB();
// The resident size now (VmRSS) in KiB, or -1 when it cannot be read.
qint64 currentResidentKiB();

// The time and the peak growth of one piece of work, for the benchmarks.
struct PeakMeasure
{
    double seconds = 0;
    qint64 growthMiB = 0;
};

// Runs the work once; ok becomes false when the work fails (it is never set true).
PeakMeasure measureWithPeak(const std::function<bool()> &work, bool *ok);

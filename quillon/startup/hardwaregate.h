#pragma once

#include <QString>

// The hardware minimum of the case manager: hardware threads and memory in
// MiB, both settings whose defaults are 4 threads and 7500 MiB (a machine
// sold with 8 GB reports a little less). A hosted workspace session always
// passes; a memory size that could not be determined (0) counts as 8000.
class HardwareGate
{
public:
    struct Minimums
    {
        int threads = 4;
        qint64 memoryMiB = 7500;
    };

    struct Machine
    {
        int threads = 0;
        qint64 memoryMiB = 0;
        bool hosted = false;
    };

    // This machine: QThread::idealThreadCount and the total memory; with
    // `skipCheck` 4 threads and 8000 MiB.
    static Machine measure(bool hosted, bool skipCheck);

    static bool passes(const Machine &machine, const Minimums &minimums);
    // The message box text, translated in context "Main": the memory in
    // whole GiB (rounded down) and the threads.
    static QString refusalText(const Machine &machine);
};

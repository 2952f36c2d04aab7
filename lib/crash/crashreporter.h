#pragma once

#include <QString>

// Crash reporting shared by the window programs. initialize() writes the
// run's crash session record, installs the fatal-signal handlers and starts
// the crash monitor: a hidden run of the program's own executable that waits
// for this process to end and archives what a crash left behind.
class CrashReporter
{
public:
    // Once per process, early in start-up. domainRoot is the application-data
    // folder; with showDialog false the monitor shows no crash notice.
    static void initialize(const QString &domainRoot, const QString &role,
                           const QString &applicationVersion, const QString &workspacePath,
                           bool showDialog);

    // main() asks this first: when true it returns runCrashMonitor() at once,
    // before any other start-up work (the monitor makes its own application
    // object).
    static bool isCrashMonitorCommandLine(int argc, char **argv);
    static int runCrashMonitor(int &argc, char **argv);
};

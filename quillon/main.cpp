#include "startup/managerstartup.h"

#include "crash/crashreporter.h"

int main(int argc, char *argv[])
{
    // The same executable watches the case manager for crashes; that run does
    // none of the start-up.
    if (CrashReporter::isCrashMonitorCommandLine(argc, argv))
        return CrashReporter::runCrashMonitor(argc, argv);
    ManagerStartup startup(argc, argv);
    return startup.run();
}

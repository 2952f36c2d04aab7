#include "controller/browsersession.h"
#include "process/startup/browserstartup.h"

#include "crash/crashreporter.h"

int main(int argc, char *argv[])
{
    // The same executable watches a window program for crashes; that run does
    // none of the browser's start-up.
    if (CrashReporter::isCrashMonitorCommandLine(argc, argv))
        return CrashReporter::runCrashMonitor(argc, argv);
    BrowserStartup startup(argc, argv, runBrowserSession);
    return startup.run();
}

#include "childtie.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void tieToParent(pid_t parent)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the tie was made.
    if (getppid() != parent)
        _exit(1);
}

void tieToThisProcess(QProcess &process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] { tieToParent(parent); });
}

#include "video/downloadprocesstree.h"

#include "video/processgroup.h"
#include "video/videolog.h"

#include "foundation/toolprocess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int TerminateTimeoutMs = 10000;
constexpr unsigned long PollIntervalMs = 10;

// Orphans of any child land here instead of with init; set once per program.
bool becomeSubreaper()
{
    static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
    return subreaper;
}

} // namespace

DownloadProcessTree::DownloadProcessTree(ToolProcess *process)
    : QObject(process)
    , process(process)
    , isolated(becomeSubreaper())
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: async-signal-safe calls only. A
    // child that cannot be isolated never executes its program.
    process->setChildSetup([parent] {
        if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0
            || ::getppid() != parent)
            ::_exit(127);
    });
    connect(process, &QProcess::started, this, &DownloadProcessTree::onStarted);
    // Started too early: its program may already have run outside any group.
    if (process->state() != QProcess::NotRunning)
        refuse();
}

DownloadProcessTree::~DownloadProcessTree()
{
    terminate();
}

void DownloadProcessTree::onStarted()
{
    group = process->processId();
    if (isolated && group > 0 && ::getpgid(static_cast<pid_t>(group)) == group)
        return;
    refuse();
}

void DownloadProcessTree::refuse()
{
    qCWarning(lcVideo) << "Cannot isolate cancellable video downloader; refusing to start it";
    // Its group, if any, is not one this tree may end.
    isolated = false;
    group = 0;
    process->kill();
}

void DownloadProcessTree::terminate()
{
    if (!isolated)
        return;
    if (process && process->processId() > 0)
        group = process->processId();
    if (group <= 0)
        return;
    const QDeadlineTimer deadline(TerminateTimeoutMs);
    while (reapMembers()) {
        ::kill(static_cast<pid_t>(-group), SIGKILL);
        if (deadline.hasExpired()) {
            qCWarning(lcVideo) << "Video downloader processes did not end; group=" << group;
            return;
        }
        QThread::msleep(PollIntervalMs);
    }
}

bool DownloadProcessTree::reapMembers()
{
    const qint64 self = ::getpid();
    const QList<ProcessGroup::Member> members = ProcessGroup::members(group);
    // Every live member descends from this program; a group without a member of
    // ours is gone, and its number may already belong to someone else.
    bool ours = false;
    bool alive = false;
    for (const ProcessGroup::Member &member : members) {
        ours = ours || member.parent == self;
        alive = alive || !member.zombie;
        // The guarded process is its QProcess's to reap.
        if (member.zombie && member.parent == self && member.pid != group)
            ::waitpid(static_cast<pid_t>(member.pid), nullptr, WNOHANG);
    }
    return ours && alive;
}

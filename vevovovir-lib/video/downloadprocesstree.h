#pragma once

#include "vevovovirlib_global.h"

#include <QObject>
#include <QPointer>

class QProcess;
class ToolProcess;

// Binds one QProcess, before it runs any code of its program, to a process group
// of its own, so that the process and every process it starts end together.
// Before exec the child enters a new group and asks for SIGKILL when its parent
// thread ends; this program becomes the child subreaper, so members orphaned by
// a dying parent are reparented here and reaped by terminate(). A member that
// leaves the group (setsid) is out of reach.
// The tree is the process's child and dies with it, ending the group once more.
// Use it on the thread that starts and waits for the process: the parent-death
// signal follows that thread.
class VEVOVOVIRLIB_EXPORT DownloadProcessTree : public QObject
{
public:
    // Must run before the process is started; replaces its child process modifier.
    // A process that cannot be isolated (or runs already) is killed, with a warning.
    explicit DownloadProcessTree(ToolProcess *process);
    ~DownloadProcessTree() override;

    // Kills every member of the group and reaps the orphaned ones, until no member
    // is alive or 10 s have passed. The guarded process itself, once killed, is
    // left for its QProcess to reap. Without effect before the start.
    void terminate();

private:
    Q_DISABLE_COPY_MOVE(DownloadProcessTree)

    void onStarted();
    void refuse();
    // Reaps this program's ended members; true while any member is alive.
    bool reapMembers();

    // Null once the process is being destroyed, its tree with it.
    QPointer<QProcess> process;
    // True when this program became the child subreaper.
    bool isolated;
    // The group's id: the guarded process's pid, recorded once it is known.
    qint64 group = 0;
};

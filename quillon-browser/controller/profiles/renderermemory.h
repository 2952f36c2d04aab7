#pragma once

#include <QString>
#include <QtGlobal>

// One reading of a renderer process's memory and of the system's, from /proc:
// working set = VmRSS, its peak = VmHWM, private = RssAnon + VmSwap, peak commit
// = VmPeak; the system figures from meminfo (available commit = CommitLimit -
// Committed_AS, never below 0). errorCode holds the errno of a failed process
// read. Any thread.
struct RendererMemorySample
{
    qint64 pid = 0;
    bool ok = false;
    quint32 errorCode = 0;
    quint64 workingSetBytes = 0;
    quint64 peakWorkingSetBytes = 0;
    quint64 privateBytes = 0;
    quint64 peakCommitBytes = 0;
    bool systemAvailable = false;
    quint64 systemTotalPhysicalBytes = 0;
    quint64 systemAvailablePhysicalBytes = 0;
    quint64 systemCommitLimitBytes = 0;
    quint64 systemAvailableCommitBytes = 0;

    // Reads the process and the system figures; procRoot is the proc file
    // system's mount point.
    static RendererMemorySample read(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

private:
    void readProcess(const QString &procRoot);
    void readSystem(const QString &procRoot);
};

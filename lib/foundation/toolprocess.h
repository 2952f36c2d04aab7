#pragma once

#include "norvalib_global.h"

#include <QProcess>

#include <functional>

// The process of an outside tool (7-Zip, openssl, exiftool, yt-dlp, tor, i2pd,
// scripts). Its child keeps only the standard three descriptors: the sockets and
// database files this program holds, including those third-party libraries open
// without close-on-exec, never reach the tool.
class NORVALIB_EXPORT ToolProcess : public QProcess
{
public:
    explicit ToolProcess(QObject *parent = nullptr);

    // More set-up in the child before its program runs, such as a process group;
    // async-signal-safe calls only. Replaces an earlier one; the descriptors are
    // still sealed after it.
    void setChildSetup(const std::function<void()> &setup);

    // QProcess::startDetached() of the program, arguments, working folder and
    // environment set, its descriptors sealed as with start(), which Qt's own
    // detached start does not do: in a session of its own, with this
    // program's standard channels, no process left to reap; a set-up of
    // setChildSetup() does not run. False, with the error string set, when
    // the program could not be run.
    bool startDetached();

    // Marks every descriptor above the standard three close-on-exec, in the
    // child between fork and exec. Async-signal-safe. Marking rather than
    // closing keeps QProcess's own close-on-exec pipe, through which a failed
    // exec still reaches the parent as FailedToStart.
    static void sealInheritedDescriptors();
};

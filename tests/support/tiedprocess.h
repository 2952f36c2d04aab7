#pragma once

#include <QByteArray>
#include <QList>

#include <sys/types.h>

// A program run by a test before its application exists (a display server, a window
// manager), without the event loop that QProcess needs. It ends with this object, and with
// the test's process should that be killed, so that none outlives a test. Its output goes
// to /dev/null.
class TiedProcess
{
public:
    TiedProcess() = default;
    ~TiedProcess();

    // Runs the program (found on PATH), leaving the descriptor keptFd open in it and adding
    // the NAME=value entries to its environment; false when it could not be forked.
    bool start(const QList<QByteArray> &arguments, int keptFd = -1,
               const QList<QByteArray> &environment = {});
    // Whether it has not ended yet.
    bool running();
    // Asks it to end, then kills it should it still run a few seconds later.
    void stop();

private:
    Q_DISABLE_COPY_MOVE(TiedProcess)

    pid_t m_pid = -1;
};

#pragma once

#include <QProcess>
#include <QString>

// A lock file held by another process: the test program runs itself as the
// holder (its main calls runLockHolder first), so the lock is the platform's
// own lock-file facility held by a live process, or left by a killed one.
class LockHolder
{
public:
    ~LockHolder();

    // Starts the holder and waits until it holds the lock; false when it could
    // not take it.
    bool hold(const QString &lockPath);
    // Lets the lock go the normal way (the holder removes it and ends).
    bool release();
    // Kills the holder: its lock file stays behind with a dead owner.
    bool kill();

private:
    QProcess m_process;
};

// In the holder run (arguments: program, switch, lock path) holds the lock
// until its input closes and returns the exit code; -1 in any other run.
int runLockHolder(int argc, char *argv[]);

#pragma once

#include "signalwait.h"

#include <QThread>

#include <memory>

// Runs work on a thread of its own while this thread's event loop turns, so
// that the work's blocking queued calls into this thread's objects are served.
// False when the thread did not finish in time.
template <typename Work>
bool runOnOtherThread(Work work, int timeoutMs = 30000)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    const bool finished = SignalWait::until(
        thread.get(), &QThread::finished, [&thread] { return thread->isFinished(); }, timeoutMs);
    return finished && thread->wait(timeoutMs);
}

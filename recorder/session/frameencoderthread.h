#pragma once

#include "session/timeline/capturedframe.h"

#include <QList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Composes and encodes the due frames of a recording on a thread of its own,
// one at a time in the order they were handed over, so that the capture keeps
// its cadence meanwhile. At most `backlog` frames wait for it; a capture that
// hands over more waits until one is taken, and so falls behind as it would
// encoding them itself. Once `stopped` turns true no further frame is taken.
class FrameEncoderThread
{
public:
    using Encode = std::function<void(CapturedFrame &&frame)>;
    using Stopped = std::function<bool()>;

    FrameEncoderThread(Encode encode, Stopped stopped, int backlog = 2);
    ~FrameEncoderThread();

    void start();
    void hand(CapturedFrame &&frame);
    // Ends the thread once the frame in hand is encoded; returns the frames
    // it did not take, in order.
    QList<CapturedFrame> finish();

private:
    Q_DISABLE_COPY_MOVE(FrameEncoderThread)

    void run();

    const Encode m_encode;
    const Stopped m_stopped;
    const int m_backlog;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<CapturedFrame> m_waiting;
    bool m_finishing = false;
    std::thread m_thread;
};

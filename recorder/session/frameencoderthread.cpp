/*
 * Passes frames from the capturing thread to an encoding thread through a bounded list guarded by
 * one mutex and one condition variable. hand() fills the list, run() drains it from the front, and
 * finish() joins the thread and gives back what is left.
 */
#include "session/frameencoderthread.h"

#include <chrono>
#include <utility>

namespace {

// The stop comes from the clock, which does not wake the waiters: they look
// at it this often.
constexpr std::chrono::milliseconds stopPoll(10);

} // namespace

FrameEncoderThread::FrameEncoderThread(Encode encode, Stopped stopped, int backlog)
    : m_encode(std::move(encode)), m_stopped(std::move(stopped)), m_backlog(qMax(1, backlog))
{
}

FrameEncoderThread::~FrameEncoderThread()
{
    finish();
}

void FrameEncoderThread::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread(&FrameEncoderThread::run, this);
}

void FrameEncoderThread::hand(CapturedFrame &&frame)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_waiting.size() >= m_backlog && !m_finishing && m_thread.joinable() && !m_stopped())
        m_changed.wait_for(lock, stopPoll);
    // Appended even when a stop ended the wait, so the frame is not lost: finish() returns it.
    m_waiting.append(std::move(frame));
    m_changed.notify_all();
}

QList<CapturedFrame> FrameEncoderThread::finish()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
        m_changed.notify_all();
    }
    // The mutex is free again before the join, as run() needs it to see the flag and leave.
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_waiting, {});
}

void FrameEncoderThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_finishing) {
        if (m_waiting.isEmpty() || m_stopped()) {
            m_changed.wait_for(lock, stopPoll);
            continue;
        }
        CapturedFrame frame = m_waiting.takeFirst();
        m_changed.notify_all();
        // Unlocked while encoding, so that hand() can append meanwhile.
        lock.unlock();
        m_encode(std::move(frame));
        lock.lock();
    }
}

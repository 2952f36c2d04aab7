#include "mirroringkit/framebuffer.h"

#include <QMutexLocker>

namespace qsc {

FrameBuffer::FrameBuffer()
    : m_pending(av_frame_alloc())
{
}

bool FrameBuffer::offer(const AVFrame *frame)
{
    const QMutexLocker locker(&m_mutex);
    av_frame_unref(m_pending.get());
    if (av_frame_ref(m_pending.get(), frame) < 0) {
        m_waiting = false;
        return false;
    }
    return !std::exchange(m_waiting, true);
}

bool FrameBuffer::take(AVFrame *target)
{
    const QMutexLocker locker(&m_mutex);
    if (!m_waiting)
        return false;
    av_frame_unref(target);
    av_frame_move_ref(target, m_pending.get());
    m_waiting = false;
    return true;
}

} // namespace qsc

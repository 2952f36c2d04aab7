#include "controller/reviewopenrequest.h"

void ReviewOpenRequest::run()
{
    m_waiting = false;
    ++m_generation;
    m_cancelRequested.storeRelease(0);
}

std::optional<quint64> ReviewOpenRequest::wait()
{
    if (m_waiting)
        return std::nullopt;
    m_cancelRequested.storeRelease(0);
    m_waiting = true;
    return ++m_generation;
}

ReviewOpenRequest::Resume ReviewOpenRequest::resume(quint64 generation, bool cleanupSucceeded,
                                                    bool stillSelected)
{
    if (generation != m_generation)
        return Resume::Stale;
    const bool open = cleanupSucceeded && m_waiting && !cancelRequested() && stillSelected;
    m_waiting = false;
    return open ? Resume::Open : Resume::Drop;
}

bool ReviewOpenRequest::cancel()
{
    m_cancelRequested.storeRelease(1);
    if (!m_waiting)
        return false;
    m_waiting = false;
    ++m_generation;
    return true;
}

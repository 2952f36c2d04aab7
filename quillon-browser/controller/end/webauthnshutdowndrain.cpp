/*
 * Polls a counter on a timer and reports through a callback once nothing is pending or the time is
 * up. The object lives on the heap and schedules its own deletion.
 */
#include "controller/end/webauthnshutdowndrain.h"

#include <QtGlobal>

WebAuthnShutdownDrain::WebAuthnShutdownDrain(QObject *parent)
    : QObject(parent)
{
}

void WebAuthnShutdownDrain::start(QObject *parent, PendingCount pending, Completion done,
                                  int timeoutMs, int intervalMs)
{
    auto *drain = new WebAuthnShutdownDrain(parent);
    drain->m_pending = std::move(pending);
    drain->m_done = std::move(done);
    drain->m_timeoutMs = qMax(timeoutMs, 0);
    drain->m_timer.setInterval(qMax(intervalMs, 1));
    QObject::connect(&drain->m_timer, &QTimer::timeout, drain, &WebAuthnShutdownDrain::poll);
    drain->m_elapsed.start();
    drain->m_timer.start();
    // With nothing pending, the completion is called before start returns.
    drain->poll();
}

void WebAuthnShutdownDrain::poll()
{
    if (!m_timer.isActive())
        return; // already completed
    const int pending = m_pending();
    const qint64 elapsedMs = m_elapsed.elapsed();
    // With a time-out of 0 and 3 pending, the first poll already completes, with timedOut true.
    if (pending > 0 && elapsedMs < m_timeoutMs)
        return;
    m_timer.stop();
    deleteLater();
    m_done(pending, pending > 0, elapsedMs);
}

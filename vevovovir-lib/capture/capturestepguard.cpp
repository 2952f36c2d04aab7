/*
 * Checks a capture step against the engine's present state, using the epoch fixed at construction;
 * check() reports the first failure and holds() reduces it to a yes or no.
 */
#include "capture/capturestepguard.h"

#include "capture/vevovovir.h"

CaptureStepGuard::CaptureStepGuard(Vevovovir *engine)
    : CaptureStepGuard(engine, engine->captureEpoch())
{
}

CaptureStepGuard::CaptureStepGuard(Vevovovir *engine, quint64 epoch)
    : m_engine(engine)
    , m_epoch(epoch)
{
}

CaptureStepGuard::Outcome CaptureStepGuard::check(Checks checks) const
{
    if (captureGone(checks & Capture))
        return CaptureGone;
    const bool pageValid = !(checks & Page) || m_engine->captureContextValid();
    if (captureGone(checks))
        return CaptureGone;
    // Comes after the second look at the capture, so a page refusal caused by the capture ending
    // reads as CaptureGone.
    if (!pageValid)
        return PageRefused;
    if ((checks & View) && !m_engine->getWebView())
        return ViewGone;
    return Holds;
}

bool CaptureStepGuard::holds(Checks checks) const
{
    return check(checks) == Holds;
}

bool CaptureStepGuard::engineAlive() const
{
    return !m_engine.isNull();
}

quint64 CaptureStepGuard::epoch() const
{
    return m_epoch;
}

bool CaptureStepGuard::captureGone(Checks checks) const
{
    // Tested whatever the flags, since the checks below dereference the engine.
    if (!m_engine)
        return true;
    if ((checks & Capture) && !m_engine->captureLive(m_epoch))
        return true;
    return (checks & Epoch) && m_engine->captureEpoch() != m_epoch;
}

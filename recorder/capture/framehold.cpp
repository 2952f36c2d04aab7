/*
 * Swaps live frames for the last kept picture from the moment a minimise is seen until a fresh
 * image arrives after the restore. setMinimised must run before apply in a tick, because apply
 * decides by the two flags.
 */
#include "capture/framehold.h"

#include <QDebug>

void FrameHold::setMinimised(bool minimised)
{
    if (minimised) {
        if (!m_holding)
            qInfo() << "Screen recording target minimized; holding last frame, audio and timeline "
                       "continue";
        m_holding = true;
        // Outlives m_holding: a restore ends only the hold, and apply clears this flag once a
        // fresh image has come.
        m_awaitingFresh = true;
    } else if (m_holding) {
        m_holding = false;
        qInfo() << "Screen recording target restored; waiting for a fresh frame";
    }
}

CapturedFrame FrameHold::apply(const CapturedFrame &frame, bool fresh)
{
    // After a restore, a repeated old picture (fresh false) or a null image still gives m_last.
    if (m_holding || (m_awaitingFresh && (!fresh || frame.image.isNull()))) {
        CapturedFrame held = m_last;
        held.held = true;
        return held;
    }
    if (!frame.image.isNull()) {
        m_last = frame;
        if (m_awaitingFresh) {
            m_awaitingFresh = false;
            qInfo() << "Screen recording fresh frames resumed; audio and timeline remained "
                       "continuous";
        }
    }
    return frame;
}

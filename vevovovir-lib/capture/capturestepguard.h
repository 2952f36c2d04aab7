#pragma once

#include "vevovovirlib_global.h"

#include <QFlags>
#include <QPointer>
#include <QtGlobal>

class Vevovovir;

// Tells a capture step, before it acts, whether what it acts on is still alive:
// the engine, the capture the step belongs to, the page and the current view.
// Made on the stack as the step begins, it holds the engine and the epoch the
// step runs in. GUI thread only, like the engine.
class VEVOVOVIRLIB_EXPORT CaptureStepGuard
{
public:
    enum Check {
        Capture = 0x1, // the capture of the epoch is running: not finished, not stopped
        Epoch = 0x2,   // the capture of the epoch was not replaced (it may have ended)
        Page = 0x4,    // the page guard still recognises the page
        View = 0x8,    // the engine has a current view
    };
    Q_DECLARE_FLAGS(Checks, Check)

    // The first check that failed; a gone engine reads as CaptureGone.
    enum Outcome { Holds, CaptureGone, PageRefused, ViewGone };

    explicit CaptureStepGuard(Vevovovir *engine);
    // For a deferred step that belongs to the capture of epoch.
    CaptureStepGuard(Vevovovir *engine, quint64 epoch);

    // Runs the checks asked for in one order: the capture (before asking the
    // page), the page, then the engine, the capture and the epoch again, as the
    // page's answer runs an event loop in which any of them may go, and last
    // the view. Nothing is asked of the page once the capture has gone.
    Outcome check(Checks checks) const;
    bool holds(Checks checks) const;

    bool engineAlive() const;
    quint64 epoch() const;

private:
    bool captureGone(Checks checks) const;

    QPointer<Vevovovir> m_engine;
    quint64 m_epoch = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CaptureStepGuard::Checks)

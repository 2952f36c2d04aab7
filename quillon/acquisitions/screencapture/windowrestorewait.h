#pragma once

#include "acquisitions/screencapture/screencaptureselection.h"

#include <functional>

class QObject;

// Waits, without blocking, for a minimised capture window to come back: polls
// every 50 ms on a timer the context owns, for at most 5000 ms, then calls the
// completion once with whether the target can be recorded. Nothing is called
// when the context is destroyed first.
class WindowRestoreWait
{
public:
    static constexpr int pollIntervalMs = 50;
    static constexpr int timeoutMs = 5000;

    static void start(QObject *context, const ScreenCaptureSelection &selection,
                      std::function<void(bool)> completion);
};

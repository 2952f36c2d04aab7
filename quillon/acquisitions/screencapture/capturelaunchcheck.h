#pragma once

#include "acquisitions/screencapture/screencaptureselection.h"

// The last look at a screen acquisition's target before the browser starts
// to record it. A minimised window is asked back (asynchronously); the
// launch then waits for it.
class CaptureLaunchCheck
{
public:
    enum class Outcome {
        Ready,     // recordable now
        Restoring, // a minimised window the window manager was asked to bring back
        Unusable,  // gone, foreign, hidden, on another desktop or outside its monitor
    };

    static Outcome check(const ScreenCaptureSelection &selection);
};

#pragma once

#include "controller/quilloncontroller.h"

// Marks an acquisition as the screen acquisition whose start-up runs, as the
// screen acquisition's start does before it launches the browser.
class LaunchProbe
{
public:
    static void setPendingScreenAcquisition(QuillonController &controller,
                                            Acquisition *acquisition)
    {
        controller.m_pendingScreenAcquisition = acquisition;
    }
};

#pragma once

#include "controller/quilloncontroller.h"

// A browser launch as the launch and its start-up channel leave it when the
// browser ends: the acquisition that runs and whether its READY was accepted.
class ExitHandlingProbe
{
public:
    static void launched(QuillonController &controller, Acquisition *acquisition,
                         bool readyAccepted)
    {
        controller.m_runningAcquisition = acquisition;
        controller.m_reviewMode = false;
        controller.m_startupReadyAccepted = readyAccepted;
        controller.m_startupCancelling = false;
        controller.m_pendingScreenAcquisition = nullptr;
    }
};

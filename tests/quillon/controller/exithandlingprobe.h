#pragma once

#include "controller/browserrun.h"
#include "controller/quilloncontroller.h"
#include "controller/screenlaunch.h"

// A browser launch as the launch and its start-up channel leave it when the
// browser ends: the acquisition that runs, whether its READY was accepted and
// the browser's session, or the review that runs.
class ExitHandlingProbe
{
public:
    static void launched(QuillonController &controller, Acquisition *acquisition,
                         bool readyAccepted, qint64 browserSession = 0, bool review = false)
    {
        BrowserRun &run = *controller.m_run;
        run.setAcquisition(acquisition);
        run.begin(review);
        if (readyAccepted && !review)
            run.acceptReady();
        controller.m_screenLaunch->m_pending = nullptr;
        run.m_browserSession = browserSession;
    }
};

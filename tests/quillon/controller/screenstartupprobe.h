#pragma once

#include "controller/quilloncontroller.h"

#include <QProcess>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>

class FreshStorageReservation;

// Steps in for the launch (its target check), the start-up channel (its
// folder reservation, cleanup and end of a start-up) and the process start,
// which call these of the controller.
class ScreenStartupProbe
{
public:
    using Outcome = QuillonController::ScreenTargetAtLaunch;

    static Outcome checkAtLaunch(QuillonController &controller, Acquisition *acquisition,
                                 QString *failure)
    {
        ScreenCaptureSelection usable;
        return controller.checkScreenTargetAtLaunch(acquisition, &usable, failure);
    }
    static bool restoring(const QuillonController &controller)
    {
        return controller.m_captureWindowRestoring;
    }
    static void reserved(QuillonController &controller,
                         const QSharedPointer<FreshStorageReservation> &reservation)
    {
        controller.m_screenStorageReservation = reservation;
    }
    static bool keepsReservation(const QuillonController &controller)
    {
        return !controller.m_screenStorageReservation.isNull();
    }
    static void failCleanup(QuillonController &controller)
    {
        controller.retryFailedScreenCleanup(0);
    }
    static void finish(QuillonController &controller, bool started)
    {
        controller.finishScreenAcquisitionStartup(started, QString());
    }
    // The browser's process as a launch starts it, with the program given.
    static void startBrowserProcess(QuillonController &controller, Acquisition *acquisition,
                                    bool review, const QString &program,
                                    const QStringList &arguments)
    {
        controller.m_runningAcquisition = acquisition;
        controller.m_reviewMode = review;
        controller.m_browserProcess.setChildProcessModifier([] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        controller.m_browserProcess.start(program, arguments);
    }
    static QProcess &browserProcess(QuillonController &controller)
    {
        return controller.m_browserProcess;
    }
};

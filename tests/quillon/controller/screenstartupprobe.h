#pragma once

#include "controller/browserrun.h"
#include "controller/quilloncontroller.h"
#include "controller/screenlaunch.h"

#include <QProcess>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/prctl.h>

class FreshStorageReservation;

// Reads whether a launch waits for its capture window, stands in for the
// start-up channel's folder reservation, shortens its wait for RECORDING, and
// starts a process of the test's own as the browser's.
class ScreenStartupProbe
{
public:
    static bool restoring(const QuillonController &controller)
    {
        return controller.m_run->waitsForWindow();
    }
    static void reserved(QuillonController &controller,
                         const QSharedPointer<FreshStorageReservation> &reservation)
    {
        controller.m_screenLaunch->m_reservation = reservation;
    }
    static bool keepsReservation(const QuillonController &controller)
    {
        return !controller.m_screenLaunch->m_reservation.isNull();
    }
    // The browser's process as a launch starts it, with the program given.
    static void startBrowserProcess(QuillonController &controller, Acquisition *acquisition,
                                    bool review, const QString &program,
                                    const QStringList &arguments)
    {
        controller.m_run->setAcquisition(acquisition);
        controller.m_run->begin(review);
        ToolProcess &process = controller.m_run->process();
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, arguments);
    }
    // A screen launch's wait for RECORDING, shorter than a person's 90 s.
    static void setRecordingTimeout(QuillonController &controller, int ms)
    {
        controller.m_run->setRecordingTimeout(ms);
    }
    static QProcess &browserProcess(QuillonController &controller)
    {
        return controller.m_run->process();
    }
};

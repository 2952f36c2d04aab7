/*
 * Starts the recorder process and runs its event loop until something asks it to exit. The log is
 * opened before its message handler is installed, and the termination signal is connected before
 * delivery starts, so an early request finds its receiver.
 */
#include "logging/recorderlog.h"
#include "session/gstrecorder.h"
#include "session/recorderarguments.h"
#include "systemguard/terminationsignals.h"

#include <QCoreApplication>
#include <QDebug>

#include <csignal>
#include <sys/prctl.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("NORVA"));
    RecorderArguments arguments;
    if (!RecorderArguments::parse(app.arguments(), &arguments)) {
        // Still goes through Qt's default handler, as the recorder's own is not installed yet. The
        // exit code is 0 here too, so it does not tell the caller of the failure.
        qWarning("invalid param count");
        return 0;
    }
    const bool logOpened = RecorderLog::open(arguments.logFolder);
    qInstallMessageHandler(recorderMessageHandler);
    if (!logOpened)
        qWarning() << "Recorder log file could not be opened; using stderr";
    const QStringList commandLine = app.arguments();
    for (int i = 0; i < commandLine.size(); ++i)
        qDebug() << i << commandLine.at(i);

    // A recorder whose browser is gone stops as if told to: the file stays whole.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    TerminationSignals termination;
    auto *recorder = new GstRecorder(arguments.command, arguments.outputPattern,
                                     arguments.window, arguments.originX, arguments.originY,
                                     arguments.canvasWidth, arguments.canvasHeight,
                                     arguments.scale, arguments.extra);
    // With the recorder as context object, the connection ends when the recorder does.
    QObject::connect(&termination, &TerminationSignals::requested, recorder,
                     [recorder] { recorder->exitAfterFinalisation(0); });
    termination.startDelivery();

    const int code = app.exec();
    qDebug() << "recorder exiting" << code;
    return code;
}

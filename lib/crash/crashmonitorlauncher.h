#pragma once

#include <QString>
#include <QStringList>

// Starts the crash monitor detached (its own session, reparented once the
// in-between child exits) and waits for its readiness over a pipe: the
// monitor inherits the pipe's write end, named by "--ready-event pipe:<fd>",
// and writes one byte once it watches.
class CrashMonitorLauncher
{
public:
    static constexpr char readyPrefix[] = "pipe:";

    struct Result
    {
        bool started = false;
        bool ready = false;
        qint64 processId = 0;
    };

    // arguments come after the program; the ready switch is appended here.
    static Result start(const QString &program, const QString &workingDirectory,
                        const QStringList &arguments, int readyTimeoutMs);
};

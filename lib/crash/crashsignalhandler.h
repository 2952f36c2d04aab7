#pragma once

#include <QByteArray>
#include <QString>

// The in-process crash path. On a fatal signal the handler, on an alternate
// stack and with async-signal-safe calls only, moves into the core folder (so
// that a core named by a plain core_pattern lands there), writes the crash
// note and lets the signal's default action end the process. std::terminate
// ends in abort() and so takes the same path.
class CrashSignalHandler
{
public:
    // Paths are copied into fixed buffers now; nothing is allocated when a
    // crash happens. coreFolder is empty when no core can land there;
    // coreStatement is a line of the note that says where the core goes.
    static bool install(const QString &notePath, const QString &coreFolder,
                        const QByteArray &coreStatement);

    // The signals whose default action ends the process with a core.
    static bool isFatalSignal(int signalNumber);
    static const char *signalName(int signalNumber);
};

#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

// One run of the user's response script as a child process of the interpreter,
// bounded by a time limit and by the caller's stop condition. The handlers run
// on the calling thread, inside run().
class NORVALIB_EXPORT ResponseScript
{
public:
    // exitCode of the ended process, its error text and everything it wrote to
    // standard error.
    using FinishedHandler = std::function<void(int exitCode, const QString &errorString,
                                               const QByteArray &standardError)>;
    using ErrorHandler =
        std::function<void(const QString &errorString, const QByteArray &standardError)>;
    using StopCheck = std::function<bool()>;

    static const QString SettingsGroup;   // "ResponseScript"
    static const QString InterpreterKey;  // "interpreter", default "python3"
    static const QString TimeoutKey;      // "timeoutMs", default 300000
    static const int DefaultTimeoutMs = 300000;

    // The interpreter program from the settings.
    static QString interpreter();
    // The time limit of one run from the settings; never below one wait step.
    static int timeoutMs();
    // The per-user "Generic Scripts/Generic.py".
    static QString scriptPath();

    ResponseScript(const QString &scriptPath, const StopCheck &stopped);

    // Starts the interpreter with the script path followed by arguments (no shell)
    // and waits until it ends, the stop condition holds or the time limit passed;
    // a script still running is terminated, then killed.
    void run(const QStringList &arguments, const FinishedHandler &onFinished,
             const ErrorHandler &onError);

private:
    QByteArray errorOutput(QProcess &process);
    void waitWhileRunning(QProcess &process) const;
    void stopRunning(QProcess &process) const;

    const QString m_scriptPath;
    const StopCheck m_stopped;
    const int m_timeoutMs;
    QByteArray m_standardError;
};

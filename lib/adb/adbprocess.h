#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

class ToolProcess;

namespace qsc {

// Runs one adb command at a time as a child process, asynchronously, and reports
// its course through adbProcessResult. Arguments go as a list, never through a
// shell, so a serial or a device path cannot change what runs. The child gets
// the program's environment without the session's secrets. adb may wait for
// ever (for a serial it does not know, among others): a command is killed at
// its time-out. Lives on one thread.
class NORVALIB_EXPORT AdbProcess : public QObject
{
    Q_OBJECT

public:
    enum ADB_EXEC_RESULT {
        AdbStarted = 0,       // the command runs
        AdbProcessError = 1,  // the process failed otherwise than at its start
        AdbSucceeded = 2,     // ended normally with exit code 0
        AdbFailed = 3,        // ended with another exit code, crashed or was killed
        AdbNotStarted = 4     // adb could not be started (missing, not executable)
    };
    Q_ENUM(ADB_EXEC_RESULT)

    static const QString SettingsGroup; // "Adb"
    static const QString ProgramKey;    // "program": a path, or a name looked up in PATH
    static const QString TimeoutKey;    // "timeoutMs": how long one command may run
    static constexpr int DefaultTimeoutMs = 120000;

    // The adb program from the settings; "adb" when none is set.
    static QString program();
    // The time-out from the settings; DefaultTimeoutMs when none is set or it
    // is not a positive number.
    static int timeoutMs();

    // The serials of the devices ready for use in a "devices" listing: the lines
    // (ended by LF or CR LF) of exactly two tab-separated fields whose second is
    // "device" and whose first is not empty and holds no white space nor
    // control character, in order.
    static QStringList parseDeviceSerials(const QByteArray &output);

    explicit AdbProcess(QObject *parent = nullptr);
    // A command still running is killed.
    ~AdbProcess() override;

    // Starts adb with "-s" and the serial in front of the arguments when the
    // serial is not empty. Refused (false, nothing run, nothing reported) while
    // a command runs: its results would be mixed with the new one's.
    bool execute(const QString &serial, const QStringList &arguments);

    // True from execute() until the command's last report.
    bool isBusy() const;
    // The arguments of the last command started, "-s" and its serial included.
    QStringList arguments() const;
    // What the last command wrote, complete once it ended.
    QByteArray standardOutput() const;
    QByteArray standardError() const;
    // parseDeviceSerials() of the last command's output.
    QStringList deviceSerials() const;

    // Ends the running command; it is reported as AdbFailed.
    void kill();

    // From the next command on: whether it is killed at timeoutMs() (the
    // default) and reported as AdbFailed. Off only for a command meant to
    // last until its owner ends it, such as a shell kept open.
    void setTimeLimited(bool limited);

signals:
    void adbProcessResult(qsc::AdbProcess::ADB_EXEC_RESULT result);

private:
    void onErrorOccurred(QProcess::ProcessError error);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void collectOutput();
    void onTimeout();

    ToolProcess *m_process;
    QTimer m_timeout;
    bool m_timeLimited = true;
    QStringList m_arguments;
    QByteArray m_standardOutput;
    QByteArray m_standardError;
};

} // namespace qsc

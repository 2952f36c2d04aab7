#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

#include <memory>

class Acquisition;
class CaptureInterfaces;
class Configuration;
class SessionInfo;
class Storage;
class ToolProcess;

// Records the machine's network traffic for the length of a web acquisition
// into the acquisition's pcapng file: dumpcap, found beside the configured
// capture program, lists the interfaces; the configured program (dumpcap or
// tshark) captures every kernel network interface among them. Destroying the
// object stops the capture; a capture that left no packets is noted in the
// acquisition's errors file and on the acquisition with what the programs
// reported. Main thread only; never has a parent.
class NetworkDump : public QObject
{
    Q_OBJECT

public:
    // The capture counts as running this long after its program started.
    static constexpr int StartedDelayMs = 1000;
    // The constructor waits no longer for a capture that never starts.
    static constexpr int StartWaitLimitMs = 10000;
    // A terminated capture program gets this long to close its file.
    static constexpr int TerminateWaitMs = 5000;

    // Returns once the capture runs, failed or StartWaitLimitMs passed; events
    // of the whole program are processed meanwhile. Inert when the capture is
    // off in the settings. Nothing given is owned; the storage names the files
    // (from the session's identifiers), the acquisition receives the capture's
    // command line.
    NetworkDump(Storage *storage, Configuration *settings, SessionInfo *session,
                Acquisition *acquisition);
    ~NetworkDump() override;

signals:
    void tsharkStarted();

private:
    void settleStart();
    void connectProcesses();
    void startEnumeration();
    void waitUntilStarted();
    void onEnumerationFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onEnumerationError(QProcess::ProcessError error);
    void startCapture(const CaptureInterfaces &interfaces);
    void onCaptureFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onCaptureError(QProcess::ProcessError error);
    void appendError(const QString &text);
    void stopCapture();
    bool captureFileHoldsData() const;
    void reportFailedCapture() const;
    // What the programs said, or that they said nothing.
    QString failureReason() const;

    QPointer<Acquisition> m_acquisition;
    std::unique_ptr<ToolProcess> m_captureProcess;
    std::unique_ptr<ToolProcess> m_enumerationProcess;
    // Whether this object captures and with what: taken at construction, so a
    // setting changed meanwhile neither leaves a capture running nor reports
    // one never made.
    bool m_enabled = false;
    QString m_program;
    // The constructor's wait is over: the capture runs or its program failed.
    bool m_startSettled = false;
    QString m_captureFile;
    QString m_captureLog;
    // Taken at construction: the session may have moved to another acquisition.
    QString m_errorsFile;
    QString m_errorText;
};

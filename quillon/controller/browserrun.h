#pragma once

#include "foundation/toolprocess.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class Acquisition;
class AcquisitionStartupServer;
class QLocalSocket;
class StartupDocumentHandOff;
class TorRunner;
class TorSettings;

// The browser the case manager launches, for an acquisition or a review: its
// process, the start-up channel of the latest launch and the one stage that
// launch has reached, with what the launch runs with: its acquisition, the
// start-up document handed to it and the Tor it goes through. Every change of stage is made here; one that the stage
// does not allow is refused and logged. Main thread only.
class BrowserRun : public QObject
{
    Q_OBJECT

public:
    enum class Stage {
        Idle,            // nothing launched yet, or a launch that waited ended
        WindowWait,      // a screen launch waits for its minimised capture window
        Reviewing,       // a review's browser
        AwaitingReady,   // an acquisition's browser, before its READY is accepted
        StartingCapture, // READY accepted; the capture starts in a nested event loop
        ExitHeld,        // the browser ended while its capture was starting
        Running,         // READY accepted, the capture (if any) started
        Cancelled,       // the start-up was abandoned; the launch ends nothing more
        Ended,           // the browser's end was handed to the exit handling
    };
    Q_ENUM(Stage)

    static constexpr int DefaultRecordingTimeoutMs = 90000;

    explicit BrowserRun(QObject *parent = nullptr);
    ~BrowserRun() override;

    Stage stage() const { return m_stage; }
    bool review() const { return m_stage == Stage::Reviewing; }
    bool readyAccepted() const;
    // READY was taken and its capture still starts: nothing else may begin.
    bool captureStarting() const;
    bool waitsForWindow() const { return m_stage == Stage::WindowWait; }
    // None of the manager's descriptors reach the browser; its environment is
    // the launch's own.
    ToolProcess &process() { return m_process; }
    const ToolProcess &process() const { return m_process; }
    // The browser's session (it is started as a session leader: its process
    // id), kept once it has started; 0 when none is kept.
    qint64 browserSession() const { return m_browserSession; }
    qint64 takeBrowserSession() { return std::exchange(m_browserSession, 0); }

    // The acquisition the latest launch runs for; null when none, or once
    // it is deleted. Not owned.
    Acquisition *acquisition() const;
    void setAcquisition(Acquisition *acquisition);
    // The running acquisition; none from now.
    Acquisition *takeAcquisition();
    // The browser takes the document this side took instead of fetching its
    // own: offline it sends no request of its own to the deployment's
    // services. Kept while the browser may read it; false when there is none
    // to hand over.
    bool handOffStartupDocument(bool online, QProcessEnvironment &environment);
    bool torRunning() const { return m_tor != nullptr; }
    // Until stopTor; a Tor that cannot start is only logged.
    void startTor(const TorSettings &settings);
    void stopTor();

    // The stages; false when the present stage refuses the change.
    bool waitForWindow();
    bool windowWaitOver();
    // A new launch: the channel of the one before is closed.
    bool begin(bool review);
    bool acceptReady();
    bool startCapture();
    // Ends the capture's start; true when an exit was held meanwhile: it has
    // been released by heldExitReleased before this returns.
    bool captureStarted();
    // During a capture's start the exit waits; false when it does not.
    bool holdExit(int exitCode, QProcess::ExitStatus exitStatus);
    // Once per launch.
    bool cancel();
    bool end();

    // The start-up channel. Listens for this launch's messages and names the
    // server in the environment; false when it cannot listen. A READY is
    // taken before the launch's first one is accepted, and after it only while
    // screenLaunch holds (a screen launch's RECORDING comes on the same server).
    bool listen(QProcessEnvironment &environment, std::function<bool()> screenLaunch);
    // The latest launch's server takes no further connection.
    void stopListening();
    // The channel is closed; whatever it still receives is ignored.
    void closeChannel();
    // Further bytes on the channel are judged as RECORDING only.
    void markChannelReady();
    // The launch a READY came in for is still the latest.
    bool isCurrent(qint64 launch) const { return launch == m_launch; }
    // From now, recordingTimedOut unless the launch moved on first.
    void awaitRecording();
    void setRecordingTimeout(int ms) { m_recordingTimeoutMs = ms; }

signals:
    void started();
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void failed(QProcess::ProcessError error);
    void heldExitReleased(int exitCode, QProcess::ExitStatus exitStatus);
    void readyReceived(qint64 launch, QLocalSocket *socket, const QString &location);
    void recordingReceived(QLocalSocket *socket);
    void recordingTimedOut();

private:
    // The exit handling's test sets up a finished launch's session.
    friend class ExitHandlingProbe;
    bool move(std::initializer_list<Stage> from, Stage to);

    ToolProcess m_process;
    Stage m_stage = Stage::Idle;
    qint64 m_browserSession = 0;
    int m_heldExitCode = 0;
    QProcess::ExitStatus m_heldExitStatus = QProcess::NormalExit;
    AcquisitionStartupServer *m_server = nullptr;
    // Goes up with every launch and every close of the channel: a connection,
    // message or timer of another launch does nothing.
    qint64 m_launch = 0;
    int m_recordingTimeoutMs = DefaultRecordingTimeoutMs;
    QPointer<Acquisition> m_acquisition;
    std::unique_ptr<StartupDocumentHandOff> m_startupDocument;
    TorRunner *m_tor = nullptr;
};

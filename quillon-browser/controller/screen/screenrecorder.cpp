/*
 * Starts the video recorder for a window and reports how the start went. start sets up a
 * first-frame handler, a failure handler and a timeout of 60 seconds that share one Start; the
 * first to run settles it in onStartResult, which stops the timer, records a system event and
 * tells the window. In a screen acquisition a first frame counts as a start only after
 * confirmScreenRecording has reached the case manager.
 */
#include "controller/screen/screenrecorder.h"

#include "controller/base/browserneighbours.h"
#include "controller/base/controllerlog.h"
#include "controller/screen/screenrecordercontext.h"

#include "evidence/recorder/evidencecontroller.h"

#include "acquisitionkinds/recorderclient.h"
#include "process/startup/configuration.h"
#include "process/startup/readinesshandshake.h"

#include "session/storage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// The outcome of the one recorder start, shared by its three handlers: the
// first to run settles it.
struct ScreenRecorder::Start
{
    bool settled = false;
    // A QPointer, because the timer belongs to the controller and may be deleted while a handler
    // still holds this Start.
    QPointer<QTimer> timer;
};

namespace {

constexpr int RecorderStartTimeoutMs = 60000;
const QByteArray RecordingMessage = QByteArrayLiteral("RECORDING\n");

// The window's own screen, the one under its centre, the configured one, the
// primary one.
QScreen *captureScreenForWindow(QWindow *window, int screenIndex)
{
    if (window->screen())
        return window->screen();
    // screenAt gives null when the centre lies on no screen, as with a window moved partly off the
    // desktop.
    if (QScreen *screen = QGuiApplication::screenAt(window->geometry().center()))
        return screen;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The configured index may name a screen that is not connected, such as 1 with a single
    // screen; the primary one is then used.
    if (screenIndex >= 0 && screenIndex < screens.size())
        return screens.at(screenIndex);
    return QGuiApplication::primaryScreen();
}

} // namespace

ScreenRecorder::ScreenRecorder(EvidenceController &session, ScreenRecorderContext &context,
                               const BrowserNeighbours &neighbours)
    : m_session(session)
    , m_context(context)
    , m_neighbours(neighbours)
{
}

RecorderClient *ScreenRecorder::recorder() const
{
    return m_recorder;
}

void ScreenRecorder::pause()
{
    if (m_recorder)
        m_recorder->pause();
}

void ScreenRecorder::resume()
{
    if (m_recorder)
        m_recorder->resume();
}

void ScreenRecorder::start(QWindow *window, int left, int top)
{
    const QSharedPointer<Configuration> configuration = m_session.configuration();
    QScreen *screen = captureScreenForWindow(window, configuration->screenIndex);
    // left and top count only when no screen was found. Otherwise the recorder gets the corner of
    // the screen, such as (1920, 0) for one to the right of a screen 1920 wide.
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint(left, top);
    // The X11 window id: the recorder finds the window by it.
    QObject *controller = m_session.controllerObject();
    m_recorder = m_neighbours.startRecorder(m_session.storage().data(), configuration.data(),
                                            QString::number(window->winId()), origin.x(),
                                            origin.y(), screen, window, controller);
    // Shared ownership, since the handlers outlive this call and each holds its own copy of the
    // pointer.
    const auto start = std::make_shared<Start>();
    auto *timer = new QTimer(controller);
    timer->setSingleShot(true);
    start->timer = timer;
    QObject::connect(timer, &QTimer::timeout, controller, [this, start] {
        qCWarning(lcController).noquote()
            << "Video recorder startup timed out after 60000 ms; no ready signal received";
        onStartResult(start, false);
    });
    const auto firstFrame = [this, start] { onStartResult(start, true); };
    // A recorder can also fail after its start was settled, which onStartResult ignores; in a
    // screen acquisition that loss is shown to the window from here. settled is read before
    // onStartResult sets it, so a failure of the start itself is not shown twice.
    const auto failed = [this, start] {
        // A screen acquisition records nothing once its recorder is gone.
        if (start->settled && m_session.configuration()->isScreenCapture && !m_context.sessionEnding())
            m_context.callWindow("closeVideoProgressWithError");
        onStartResult(start, false);
    };
    m_recorder->connectReports(controller, firstFrame, failed);
    timer->start(RecorderStartTimeoutMs);
}

void ScreenRecorder::onStartResult(const std::shared_ptr<Start> &start, bool started)
{
    // A first frame that comes after the timeout, for example, changes nothing: the start stays
    // reported as failed.
    if (start->settled)
        return;
    // Set before the handshake and the calls below, so that a report arriving during them finds
    // the start settled.
    start->settled = true;
    if (start->timer) {
        start->timer->stop();
        start->timer->deleteLater();
    }
    if (started && m_session.configuration()->isScreenCapture) {
        // The answer of the handshake replaces the result: a recorder that runs but could not be
        // confirmed is reported as a failed start.
        started = confirmScreenRecording();
        // The session may have begun to end during the handshake; then neither an event is
        // recorded nor the window called.
        if (m_context.sessionEnding())
            return;
    }
    // Translated in the controller's context, where the texts have always been.
    if (started) {
        m_context.recordSystemEvent(QCoreApplication::translate("Quillon", "Recording Started"));
        m_context.callWindow("closeVideoProgress");
    } else {
        m_context.recordSystemEvent(QCoreApplication::translate("Quillon",
                                                                "Recording Start failed"));
        m_context.callWindow("closeVideoProgressWithError");
    }
}

// The case manager shows the screen acquisition as running only once it
// hears that the recorder records.
bool ScreenRecorder::confirmScreenRecording()
{
    QString error;
    const bool confirmed = ReadinessHandshake::notifyAcquisitionManager(
        qEnvironmentVariable(ReadinessHandshake::ChannelEnv), RecordingMessage, &error,
        ReadinessHandshake::TimeoutMs);
    if (!confirmed)
        qCWarning(lcController).noquote() << "Cannot confirm screen recording startup:" << error;
    return confirmed;
}

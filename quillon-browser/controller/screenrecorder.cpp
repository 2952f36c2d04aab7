/*
 * Starts the video recorder of an acquisition window and settles that start at most once. start()
 * creates the recorder and arms a timer; the first frame, a failure or the timeout then reaches
 * onStartResult(), which lets only the first of them through. The outcome goes to the event record
 * and to the window's QML. For a screen capture a first frame is not enough: the case manager must
 * also accept the confirmation, or the start counts as failed.
 */
#include "controller/screenrecorder.h"

#include "controller/controllerlog.h"
#include "controller/sessionend.h"

#include "acquisitionkinds/gstrecorder.h"
#include "process/startup/configuration.h"
#include "process/startup/readinesshandshake.h"

#include "session/storage.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// The outcome of the one recorder start, shared by its three handlers: the
// first to run settles it.
struct Quillon::ScreenRecorder::Start
{
    // Stays true after the first report, which is how a failure during recording is told from a
    // failed start.
    bool settled = false;
    // The recorder's connections keep this struct alive after the timer is deleted; the guarded
    // pointer then reads null.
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
    if (QScreen *screen = QGuiApplication::screenAt(window->geometry().center()))
        return screen;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With two screens only 0 and 1 are accepted; -1 or 2 falls through to the primary screen.
    if (screenIndex >= 0 && screenIndex < screens.size())
        return screens.at(screenIndex);
    return QGuiApplication::primaryScreen();
}

} // namespace

Quillon::ScreenRecorder::ScreenRecorder(Quillon &controller)
    : m_controller(controller)
{
}

GstRecorder *Quillon::ScreenRecorder::recorder() const
{
    return m_recorder;
}

void Quillon::ScreenRecorder::pause()
{
    if (m_recorder)
        m_recorder->pause();
}

void Quillon::ScreenRecorder::resume()
{
    if (m_recorder)
        m_recorder->resume();
}

void Quillon::ScreenRecorder::start(QWindow *window, int left, int top)
{
    Configuration *configuration = m_controller.m_configuration.data();
    QScreen *screen = captureScreenForWindow(window, configuration->screenIndex);
    // Top left corner in desktop coordinates: a screen to the right of one 1920 wide gives x =
    // 1920, not 0.
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint(left, top);
    // The X11 window id: the recorder finds the window by it.
    Quillon *controller = &m_controller;
    m_recorder = new GstRecorder(m_controller.m_storage.data(), configuration,
                                 QString::number(window->winId()), origin.x(), origin.y(),
                                 screen, window, controller);
    const auto start = std::make_shared<Start>();
    auto *timer = new QTimer(controller);
    timer->setSingleShot(true);
    start->timer = timer;
    QObject::connect(timer, &QTimer::timeout, controller, [this, start] {
        // The text repeats the value of RecorderStartTimeoutMs, so both change together.
        qCWarning(lcController).noquote()
            << "Video recorder startup timed out after 60000 ms; no ready signal received";
        onStartResult(start, false);
    });
    QObject::connect(m_recorder, &GstRecorder::frameCome, controller,
                     [this, start] { onStartResult(start, true); });
    QObject::connect(m_recorder, &GstRecorder::recordingFailed, controller, [this, start] {
        // A screen acquisition records nothing once its recorder is gone.
        if (start->settled && m_controller.m_configuration->isScreenCapture
            && !m_controller.m_sessionEnd->ending())
            m_controller.invokeOnRoot("closeVideoProgressWithError", {});
        // Must follow the check above. It sets settled, so running it first would make a failed
        // start look like a later failure and call the window twice.
        onStartResult(start, false);
    });
    timer->start(RecorderStartTimeoutMs);
}

void Quillon::ScreenRecorder::onStartResult(const std::shared_ptr<Start> &start, bool started)
{
    if (start->settled)
        return;
    // Set before the confirmation, so that a report delivered during it is dropped.
    start->settled = true;
    if (start->timer) {
        start->timer->stop();
        // Not a plain delete, because this may run inside the timer's own timeout signal.
        start->timer->deleteLater();
    }
    if (started && m_controller.m_configuration->isScreenCapture) {
        started = confirmScreenRecording();
        // When the session is ending by now, neither an event nor a window call follows.
        if (m_controller.m_sessionEnd->ending())
            return;
    }
    if (started) {
        m_controller.recordEvent(Enums::EventType::System, Quillon::tr("Recording Started"));
        m_controller.invokeOnRoot("closeVideoProgress", {});
    } else {
        m_controller.recordEvent(Enums::EventType::System,
                                 Quillon::tr("Recording Start failed"));
        m_controller.invokeOnRoot("closeVideoProgressWithError", {});
    }
}

// The case manager shows the screen acquisition as running only once it
// hears that the recorder records.
bool Quillon::ScreenRecorder::confirmScreenRecording()
{
    QString error;
    const bool confirmed = ReadinessHandshake::notifyAcquisitionManager(
        qEnvironmentVariable(ReadinessHandshake::ChannelEnv), RecordingMessage, &error,
        ReadinessHandshake::TimeoutMs);
    if (!confirmed)
        qCWarning(lcController).noquote() << "Cannot confirm screen recording startup:" << error;
    return confirmed;
}

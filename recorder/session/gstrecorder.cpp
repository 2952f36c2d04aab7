/*
 * Runs one recording session across several threads. The main thread owns the control socket,
 * carries out its commands and collects clicks; a pool worker captures frames and audio, stamps
 * the frames and holds them in m_queue; an encoder thread composes and encodes those that are due.
 * The stop request in m_clock is the signal they share: it ends the capture loop, after which the
 * worker takes back the unencoded frames, encodes them itself and closes the output. Only then
 * does m_finalised turn true and the main thread answer with the duration.
 */
#include "session/gstrecorder.h"

#include "audio/audioencoder.h"
#include "audio/loopbackaudiocapture.h"
#include "capture/framesource.h"
#include "channel/channelauthentication.h"
#include "output/videooutput.h"
#include "overlay/framecomposer.h"
#include "overlay/x11screenclicks.h"
#include "session/frameencoderthread.h"
#include "session/recorderarguments.h"
#include "session/localchannelname.h"
#include "session/recorderchannelvariables.h"
#include "screencapture/x11desktop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

namespace {

constexpr int authenticationTimeoutMs = 5000;
constexpr qint64 frameIntervalMs = 41;
// How long a frame stays in m_queue, about 73 frames at 41 ms. The clicks are looked up when a
// frame is composed, so one that is registered up to 3 s late can still be drawn on it.
constexpr qint64 queueDelayMs = 3000;
constexpr qint64 settleDelayMs = 500;
// Used for the log line only. The countdown starts from the initialiser of m_warmupLeft in the
// class, so the two have to be changed together.
constexpr int warmupFrames = 3;
constexpr int idleSleepMs = 10;
constexpr int unavailableSleepMs = 50;
constexpr int stopRetryMs = 10;

QString utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Read once and gone from the environment, whatever the handshake gives.
QByteArray takeVariable(const char *name)
{
    const QByteArray value = qgetenv(name);
    qunsetenv(name);
    return value;
}

} // namespace

GstRecorder::GstRecorder(const QString &command, const QString &outputPattern,
                         const QString &window, int originX, int originY, double canvasWidth,
                         double canvasHeight, double scale, const QString &extra,
                         QObject *parent)
    : QObject(parent),
      m_outputPath(RecorderArguments::firstFreeOutputPath(outputPattern)),
      m_captureSettings(ScreenCaptureSettings::fromEnvironment(
          QProcessEnvironment::systemEnvironment())),
      m_command(command.trimmed()), m_window(window), m_extra(extra.trimmed()),
      m_canvasWidth(RecorderArguments::normalizeCanvasValue(canvasWidth)),
      m_canvasHeight(RecorderArguments::normalizeCanvasValue(canvasHeight)),
      m_originX(originX), m_originY(originY), m_scale(scale)
{
    // The signal is emitted on the worker, so the automatic connection queues the slot to this
    // object's thread, the one that owns the socket.
    connect(this, &GstRecorder::frameCome, this, &GstRecorder::onFrameCome);
    const QString firstPath = RecorderArguments::normalizeOutputPath(outputPattern);
    if (m_outputPath != firstPath)
        qInfo() << "Recorder output exists; recording to the next free number" << firstPath
                << "->" << m_outputPath;
    logStart();
    // Comes last, because it may launch the worker, which uses the members at once.
    startChannel();
}

GstRecorder::~GstRecorder()
{
    // recordLoop() runs until it sees a stop, so the request has to precede the wait. The wait has
    // to precede the clean-up, as the worker uses these members through its captured `this`.
    m_clock.requestStop();
    stopMouseObserver();
    if (m_workerLaunched.load())
        m_workerFuture.waitForFinished();
    if (m_output)
        m_output->closeOutput();
    m_audio.reset();
    m_audioCapture.reset();
}

void GstRecorder::logStart() const
{
    qDebug() << "FFmpeg recorder starting" << "command" << m_command << "window" << m_window
             << "output" << m_outputPath << "canvas" << m_canvasWidth << m_canvasHeight
             << "screen origin" << m_originX << m_originY << "scale" << m_scale;
}

void GstRecorder::startChannel()
{
    m_controlSocket = new QLocalSocket(this);
    const QString serverName = QString::fromLocal8Bit(takeVariable(RecorderChannelVariables::server));
    QByteArray secret = takeVariable(RecorderChannelVariables::secret);
    const QString socketPath = LocalChannelName::resolve(serverName);
    const bool authenticated = !socketPath.isEmpty()
                               && authenticateControlChannel(*m_controlSocket, socketPath,
                                                             secret, authenticationTimeoutMs);
    secret.fill('\0');
    secret.clear();
    if (!authenticated) {
        qWarning() << "Recorder control channel authentication failed";
        // QCoreApplication::exit() does nothing while no event loop runs, which may be so during
        // construction. The zero timer delivers it once the loop is running.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(2); });
        return;
    }
    // Without a display no frame would ever come, and the browser would wait for one.
    if (!X11Desktop().isAvailable()) {
        failStart(QStringLiteral("Recorder cannot open the X display \"%1\"")
                      .arg(qEnvironmentVariable("DISPLAY")));
        return;
    }
    connect(m_controlSocket, &QLocalSocket::readyRead, this, &GstRecorder::proceessData,
            Qt::DirectConnection);
    if (!m_captureSettings.mode.isEmpty())
        startMouseObserver();
    // Tells the destructor and exitWhenFinalised() that there is a future to wait for. After a
    // failed start it stays false and they do not wait.
    m_workerLaunched.store(true);
    m_workerFuture = QtConcurrent::run([this] { recordLoop(); });
    // Commands that arrived before readyRead was connected would otherwise lie unread until more
    // data came.
    if (m_controlSocket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &GstRecorder::proceessData);
}

void GstRecorder::failStart(const QString &reason)
{
    qCritical().noquote() << reason;
    const QJsonObject report{{QStringLiteral("error"), reason}};
    m_controlSocket->write(QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n');
    m_controlSocket->flush();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(3); });
}

void GstRecorder::proceessData()
{
    const QList<ChannelCommand> commands = m_reader.read(m_controlSocket->readAll());
    for (const ChannelCommand &command : commands)
        execute(command);
}

void GstRecorder::execute(const ChannelCommand &command)
{
    switch (command.kind) {
    case ChannelCommand::Kind::Snapshot:
        acceptSnapshot(command.snapshotId);
        break;
    case ChannelCommand::Kind::Click:
        addClick(command.x, command.y, command.nx, command.ny, command.timestampMs);
        break;
    case ChannelCommand::Kind::Stop:
        finishRecording();
        break;
    case ChannelCommand::Kind::Exit:
        exitAfterFinalisation(1000);
        break;
    case ChannelCommand::Kind::Pause:
        // Pausing only makes onObservedClick() drop the recorder's own clicks. Capture, audio and
        // the clock run on, and clicks sent over the channel are still added.
        m_paused.store(true);
        break;
    case ChannelCommand::Kind::Unpause:
        m_paused.store(false);
        break;
    }
}

void GstRecorder::startMouseObserver()
{
    m_mouseObserver = std::make_unique<X11ScreenClicks>(m_captureSettings);
    // Queued, so that clicks are handled on the main thread. One still in the event queue when the
    // stop comes is dropped by onObservedClick().
    connect(m_mouseObserver.get(), &X11ScreenClicks::click, this, &GstRecorder::onObservedClick,
            Qt::QueuedConnection);
    m_mouseObserver->start();
}

void GstRecorder::stopMouseObserver()
{
    if (m_mouseObserver)
        m_mouseObserver->stop();
}

// The recorder's own clicks count only while the timeline runs, unpaused.
void GstRecorder::onObservedClick(QPointF globalPosition, QPointF normalizedPosition,
                                  qint64 timestampMs)
{
    // 0 until startTimeline() sets it. The click's own stamp decides, not its delivery: with a
    // start of 10000, a click stamped 9990 is dropped even if it is delivered later, and one
    // stamped 10250 is kept.
    const qint64 start = m_recordingStartWallMs.load();
    if (m_paused.load() || m_clock.stopRequested() || m_finalised.load() || start == 0
        || timestampMs < start)
        return;
    addClick(globalPosition.x(), globalPosition.y(), normalizedPosition.x(),
             normalizedPosition.y(), timestampMs);
}

void GstRecorder::addClick(double x, double y, double nx, double ny, qint64 timestampMs)
{
    // Both sources of clicks meet here. Those from the channel come straight from execute(),
    // without the checks of onObservedClick(), and so possibly while the start is still 0.
    m_clicks.add(x, y, nx, ny, timestampMs, m_recordingStartWallMs.load(), m_clock);
}

void GstRecorder::acceptSnapshot(const QByteArray &id)
{
    // A refused request gets no reply at all. The id is later sent back between '|' separators, so
    // its form is checked before it is accepted.
    if (m_captureSettings.mode.isEmpty() || !isLowerHex(id, 32) || m_clock.stopRequested())
        return;
    // Only noted here; queueAt() on the worker serves it from a frame that goes onto the timeline.
    m_snapshots.request(id, RecordingClock::nowTicks());
}

void GstRecorder::onFrameCome()
{
    qDebug() << "sending frame come";
    if (m_controlSocket && m_controlSocket->state() == QLocalSocket::ConnectedState) {
        // The start notice is this one byte without a line end, unlike the JSON and snapshot
        // replies.
        m_controlSocket->write("1");
        m_controlSocket->flush();
    }
}

void GstRecorder::sendSnapshotReply(const QByteArray &id, bool written)
{
    if (!m_controlSocket)
        return;
    m_controlSocket->write("snapshot|" + id + (written ? "|ok\n" : "|failed\n"));
    m_controlSocket->flush();
}

void GstRecorder::finishRecording()
{
    if (m_clock.requestStop())
        qInfo() << "Recorder Stop received at UTC" << utcNow() << "cutoff ms"
                << m_clock.elapsedMs();
    stopMouseObserver();
    // A launched worker may still be waiting for a pool thread. In that case the timer at the end
    // asks again every 10 ms and the event loop keeps running. Once the worker has started, this
    // call blocks the main thread until the file is finalised; each way out of recordLoop() sets
    // m_finalised, so the duration follows.
    if (m_workerStarted.load()) {
        m_workerFuture.waitForFinished();
        if (m_finalised.load()) {
            sendDuration();
            return;
        }
        qDebug() << "FFmpeg recorder stop requested before finalization completed; deferring "
                    "stop acknowledgement.";
    } else {
        qDebug() << "FFmpeg recorder stop requested before worker started; deferring stop "
                    "acknowledgement.";
    }
    QTimer::singleShot(stopRetryMs, this, &GstRecorder::finishRecording);
}

void GstRecorder::sendDuration()
{
    if (m_durationReplySent)
        return;
    // Set before the connection is checked, so a repeated stop does not try again after the socket
    // was found closed.
    m_durationReplySent = true;
    // Written by the worker and read here only after its future has finished. If the output could
    // not be opened it is still 0, and 0 is what goes out.
    qDebug() << "FFmpeg recorder stopped, duration" << m_durationMs;
    if (m_controlSocket->state() != QLocalSocket::ConnectedState)
        return;
    const QJsonObject reply{{QStringLiteral("duration"), m_durationMs}};
    m_controlSocket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
    m_controlSocket->flush();
}

void GstRecorder::exitAfterFinalisation(int delayMs)
{
    // Never a file without its trailer: the stop comes first when none was asked.
    if (!m_clock.stopRequested())
        finishRecording();
    // Later exit requests change nothing; the first delay holds. It counts from here, after
    // finishRecording() has returned, which may have taken the whole finalisation.
    if (m_exitScheduled)
        return;
    m_exitScheduled = true;
    QTimer::singleShot(delayMs, this, &GstRecorder::exitWhenFinalised);
}

void GstRecorder::exitWhenFinalised()
{
    // Polls instead of waiting, so the event loop stays responsive. If no worker was launched
    // there is nothing to finalise.
    if (!m_workerLaunched.load() || m_workerFuture.isFinished()) {
        QCoreApplication::exit(0);
        return;
    }
    QTimer::singleShot(stopRetryMs, this, &GstRecorder::exitWhenFinalised);
}

qint64 GstRecorder::nextDue(qint64 due, qint64 now)
{
    // Time lost to a stall is not made up with repeated frames.
    const qint64 next = due + frameIntervalMs;
    // With due 100 and now 120 the next frame is due at 141, which keeps the rhythm. After a
    // stall, with now 500, 141 lies more than one interval back, so the rhythm restarts at 541 and
    // the missed frames are skipped.
    return next < now - frameIntervalMs ? now + frameIntervalMs : next;
}

void GstRecorder::recordLoop()
{
    // From here on finishRecording() may wait on the future.
    m_workerStarted.store(true);
    if (!openOutput()) {
        // finalise() is left out on this path: it needs m_encoder, which does not exist yet.
        m_finalised.store(true);
        return;
    }
    startEncoderThread();
    // Only spaces the captures. The timestamps of the frames come from m_clock, which starts
    // later, in startTimeline().
    QElapsedTimer pacing;
    pacing.start();
    qint64 due = 0;
    while (!m_clock.stopRequested()) {
        const qint64 now = pacing.elapsed();
        // Waits in slices of at most 10 ms, so that audio keeps being read and a stop is noticed
        // soon.
        if (now < due) {
            pumpAudio();
            QThread::msleep(ulong(qMin<qint64>(due - now, idleSleepMs)));
            continue;
        }
        const CapturedFrame frame = captureFrame();
        // The capture takes time, so a stop may have come meanwhile; the frame is then discarded.
        if (m_clock.stopRequested())
            break;
        // `due` stays as it is, so the capture is tried again after 50 ms and not at the next
        // regular slot.
        if (frame.image.isNull()) {
            pumpAudio();
            QThread::msleep(unavailableSleepMs);
            continue;
        }
        if (!passesStartGates()) {
            due = nextDue(due, now);
            continue;
        }
        // The first frame past the gates starts the timeline and later ones join it. If a stop
        // wins that race, the loop ends and finalise() still closes the output, with no frame in
        // it.
        if (m_timelineStarted)
            queueFrame(frame);
        else if (!startTimeline(frame))
            break;
        pumpAudio();
        due = nextDue(due, pacing.elapsed());
    }
    finalise();
}

void GstRecorder::startEncoderThread()
{
    // The result is not passed on, but a failure still counts in m_videoErrors. The counters need
    // no lock, because finalise() reads them after this thread has been joined.
    m_encoder = std::make_unique<FrameEncoderThread>(
        [this](CapturedFrame &&frame) { encodeQueued(std::move(frame)); },
        [this] { return m_clock.stopRequested(); });
    m_encoder->start();
}

bool GstRecorder::openOutput()
{
    m_capture = std::make_unique<FrameSource>(m_captureSettings, m_window.toULongLong(),
                                              m_diagnostics);
    m_composer = std::make_unique<FrameComposer>(canvasSize());
    // Takes the same canvasSize() as the composer, so that the composed pictures fit the video.
    m_output = std::make_unique<VideoOutput>(m_clock, canvasSize());
    if (!m_output->openVideo(m_outputPath))
        return false;
    // A recording without sound goes on.
    openAudioOutput();
    return m_output->openFile();
}

// The process of the command line's window, as the X server knows it; 0 when
// the argument names no window.
quint32 GstRecorder::argumentWindowProcess() const
{
    bool parsed = false;
    const quint64 window = m_window.toULongLong(&parsed);
    if (!parsed || window == 0)
        return 0;
    const X11Desktop desktop;
    return desktop.windowExists(window) ? desktop.windowProcessId(window) : 0;
}

bool GstRecorder::openAudioOutput()
{
    const quint32 process = argumentWindowProcess();
    const bool wholeDevice = isMonitorCaptureMode(m_captureSettings.mode);
    // X window ids can be reused, so the window has to belong to the process named in the
    // settings, or another program's sound would be recorded. A window that is gone yields process
    // 0 and fails here too, unless the setting is 0 as well.
    if (m_captureSettings.mode == QLatin1String("window")
        && process != m_captureSettings.processId) {
        qWarning() << "Capture window process changed; continuing video recording without audio.";
        return false;
    }
    // Only a warning; whether there will be audio is decided by isReady() below.
    if (process == 0 && !wholeDevice)
        qWarning() << "Unable to resolve capture window process id; continuing video recording "
                      "without audio.";
    m_audioCapture = std::make_unique<LoopbackAudioCapture>(process, wholeDevice);
    if (!m_audioCapture->isReady()) {
        qWarning() << "Continuing video recording without audio.";
        m_audioCapture.reset();
        return false;
    }
    m_audio = std::make_unique<AudioEncoder>(m_clock, *m_output);
    if (!m_audio->open()) {
        m_audio.reset();
        m_audioCapture.reset();
        return false;
    }
    return true;
}

void GstRecorder::startAudio()
{
    if (!m_audioCapture || !m_audio || !m_audio->isOpen())
        return;
    m_audioActive = m_audioCapture->start();
    if (!m_audioActive) {
        qWarning() << "Audio capture did not start; recording video only.";
        // Only the capture is dropped. The encoder stays, and finalise() still flushes it.
        m_audioCapture.reset();
    }
}

void GstRecorder::stopAudio()
{
    if (m_audioCapture)
        m_audioCapture->stop();
    m_audioActive = false;
}

void GstRecorder::pumpAudio()
{
    // m_audioActive is true only while both audio objects exist, so neither pointer is tested
    // below.
    if (!m_audioActive || m_clock.stopRequested())
        return;
    const QList<AudioChunk> chunks = m_audioCapture->readAvailable();
    if (!m_audio->pump(chunks))
        ++m_audioErrors;
}

CapturedFrame GstRecorder::captureFrame()
{
    return m_capture->captureFrame();
}

// The first frames of a capture may still show the old picture, and the
// capture needs a moment to settle after them: neither goes into the video.
bool GstRecorder::passesStartGates()
{
    // Counts usable frames only, as recordLoop() passes over null ones before it asks. Three are
    // refused here, and the fourth starts the settle timer and is refused too. At an even 41 ms
    // the 17th is the first to pass, 13 * 41 = 533 ms after the fourth.
    if (m_warmupLeft > 0) {
        --m_warmupLeft;
        if (!m_warmupLogged) {
            m_warmupLogged = true;
            qDebug() << "Skipping initial window capture warmup frames" << "frames"
                     << warmupFrames << "settle ms" << 0;
        }
        return false;
    }
    if (!m_settleTimer.isValid()) {
        m_settleTimer.start();
        qDebug() << "Recorder warmed up; delaying first encoded frame" << settleDelayMs << "ms";
        return false;
    }
    return m_settleTimer.elapsed() >= settleDelayMs;
}

// The notice goes with the first frame on the timeline, before any snapshot
// reply: the browser's "started" is the video's time 0, so a stop at any
// moment after it leaves a recording of that length.
bool GstRecorder::startTimeline(const CapturedFrame &first)
{
    // Checks for the stop and starts the clock in one call, so a stop from the main thread cannot
    // slip in between the two.
    if (!m_clock.startUnlessStopped())
        return false;
    m_timelineStarted = true;
    // Opens the way for observed clicks and gives addClick() the wall-clock time that corresponds
    // to position 0.
    m_recordingStartWallMs.store(QDateTime::currentMSecsSinceEpoch());
    startAudio();
    emit frameCome();
    qDebug() << "Recorder ready; first frame on the timeline";
    // Queued whatever stop the notice brings meanwhile.
    queueAt(first, 0);
    return true;
}

void GstRecorder::queueFrame(const CapturedFrame &frame)
{
    // Keeps the positions in m_queue strictly ascending, which submitDueFrames() relies on when it
    // looks at the head alone. A second frame within the same millisecond is dropped.
    const qint64 pts = m_clock.runningElapsedMs();
    if (pts >= 0 && pts > m_lastQueuedPtsMs)
        queueAt(frame, pts);
}

void GstRecorder::queueAt(const CapturedFrame &frame, qint64 pts)
{
    m_lastQueuedPtsMs = pts;
    // Served from the frame as captured, before any click is drawn on it.
    const SnapshotService::Answer answer = m_snapshots.serve(frame);
    if (!answer.id.isEmpty()) {
        // The socket belongs to the main thread, so the reply is posted there with its own copy of
        // the answer.
        QMetaObject::invokeMethod(
            this, [this, answer] { sendSnapshotReply(answer.id, answer.written); },
            Qt::QueuedConnection);
    }
    CapturedFrame queued = frame;
    queued.ptsMs = pts;
    m_queue.append(queued);
    // A frame at 5000 ms releases those up to 2000 ms. Until the timeline reaches 3000 ms the
    // limit is negative and nothing is due.
    submitDueFrames(pts - queueDelayMs);
}

void GstRecorder::submitDueFrames(qint64 limitMs)
{
    // hand() blocks while the encoder's backlog is full, which holds up the capture loop as well.
    // After a stop the remaining frames stay in m_queue for finalise().
    while (!m_queue.isEmpty() && !m_clock.stopRequested()
           && m_queue.constFirst().ptsMs <= limitMs)
        m_encoder->hand(m_queue.takeFirst());
}

bool GstRecorder::encodeQueued(CapturedFrame &&frame)
{
    // Read before the frame is moved away in the next statement.
    const qint64 ptsMs = frame.ptsMs;
    const QImage canvas = composeFrame(std::move(frame));
    // A picture that could not be composed counts as a video error, just like a failed encode.
    const bool encoded = !canvas.isNull() && m_output->encodeVideoFrame(canvas, ptsMs);
    if (encoded)
        ++m_framesEncoded;
    else
        ++m_videoErrors;
    return encoded;
}

// A held frame repeats the picture of the minimised window as it was composed.
QImage GstRecorder::composeFrame(CapturedFrame &&frame)
{
    // Clicks of that moment are not drawn on the repeated picture. "Last" is right only because
    // frames are composed in timeline order, first on the encoder thread and then in finalise().
    if (frame.held && !m_lastComposedFrame.isNull())
        return m_lastComposedFrame;
    const QMap<qint64, RecordedClick> clicks = m_clicks.clicksFor(frame.ptsMs);
    const QImage canvas = m_composer->compose(std::move(frame), clicks);
    // Without a capture mode nothing is kept, so a held frame is then composed like any other.
    if (!m_captureSettings.mode.isEmpty())
        m_lastComposedFrame = canvas;
    return canvas;
}

void GstRecorder::finalise()
{
    QElapsedTimer timer;
    timer.start();
    m_durationMs = m_clock.elapsedMs();
    // The frames handed over but not yet encoded come before those still queued.
    m_queue = m_encoder->finish() + m_queue;
    qInfo() << "Recorder capture stopped at UTC" << utcNow() << "cutoff ms" << m_durationMs
            << "queued video frames" << m_queue.size();
    stopAudio();
    bool framesOk = true;
    // The encoder thread has been joined, so the worker may now use the composer and the counters
    // itself. encodeQueued() stands first in the &&, so the remaining frames are still encoded
    // after one has failed.
    while (!m_queue.isEmpty())
        framesOk = encodeQueued(m_queue.takeFirst()) && framesOk;
    // Each step runs whatever the one before returned; the results are only gathered for
    // m_succeeded. Both encoders have to be drained before the output is closed.
    const bool audioDrain = !m_audio || m_audio->flush();
    const bool videoDrain = m_output->flushVideoEncoder();
    const bool lastPacket = m_output->writeLastVideoPacket(m_durationMs);
    const bool closed = m_output->closeOutput();
    m_audio.reset();
    m_audioCapture.reset();
    qInfo() << "Recorder output closed; releasing X11 capture resources";
    releaseCapture();
    qInfo() << "Recorder X11 capture resources released";
    // A stop during the warm-up leaves no encoded frame and so counts as a failure, though no step
    // went wrong.
    m_succeeded = framesOk && audioDrain && videoDrain && lastPacket && closed && m_videoErrors == 0
                  && m_audioErrors == 0 && m_framesEncoded > 0;
    if (m_framesEncoded == 0)
        qWarning() << "Recorder stopped without any valid video frames; no synthetic frame was "
                      "added.";
    if (!m_succeeded)
        qWarning() << "Recorder finalized with errors; available recording was preserved"
                   << "video errors" << m_videoErrors << "audio errors" << m_audioErrors
                   << "audio drain" << audioDrain << "video drain" << videoDrain << "last video packet" << lastPacket
                   << "output close" << closed;
    // Set only after the output is closed and m_durationMs is final, because finishRecording()
    // answers the browser on the strength of it.
    m_finalised.store(true);
    qInfo() << "FFmpeg recorder finalized output" << m_output->path() << "duration"
            << m_durationMs << "frames" << m_framesEncoded << "finalization ms"
            << timer.elapsed() << "success" << m_succeeded;
    if (m_diagnostics.isStarted())
        m_diagnostics.logSummary(m_diagnostics.elapsedMs(), true);
}

void GstRecorder::releaseCapture()
{
    m_capture.reset();
}

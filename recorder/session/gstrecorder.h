#pragma once

#include "channel/channelcommandreader.h"
#include "diagnostics/capturediagnostics.h"
#include "overlay/clicktimeline.h"
#include "screencapture/screencapturesettings.h"
#include "session/snapshotservice.h"
#include "session/timeline/capturedframe.h"
#include "session/timeline/recordingclock.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class AudioEncoder;
class FrameComposer;
class FrameEncoderThread;
class FrameSource;
class LoopbackAudioCapture;
class QLocalSocket;
class VideoOutput;
class X11ScreenClicks;

// The recorder's one session: authenticates to the browser, takes its
// commands on the main thread and records on one worker of the global thread
// pool: frames every 41 ms, a timeline from the first usable frame (the one
// the browser is told of) to the stop, each frame encoded once the timeline
// is 3 s past it, the output finalised at the stop. The worker hands the due
// frames to an encoder thread of its own, so that composing and encoding one
// frame does not delay the capture of the next. Without an X display it tells
// the browser so and ends at once.
class GstRecorder : public QObject
{
    Q_OBJECT

public:
    GstRecorder(const QString &command, const QString &outputPattern, const QString &window,
                int originX, int originY, double canvasWidth, double canvasHeight, double scale,
                const QString &extra, QObject *parent = nullptr);
    ~GstRecorder() override;

    // "stop": cuts the timeline, waits for the worker's finalisation and
    // answers the duration once.
    void finishRecording();
    // Ends the event loop after `delayMs` once the output is finalised,
    // requesting the stop first when none was asked ("exit", SIGTERM).
    void exitAfterFinalisation(int delayMs);
    // Registers a click for the overlay at its place on the timeline.
    void addClick(double x, double y, double nx, double ny, qint64 timestampMs);

    QString outputPath() const { return m_outputPath; }
    QSize canvasSize() const { return QSize(m_canvasWidth, m_canvasHeight); }

signals:
    void frameCome();

public slots:
    void proceessData();

private slots:
    void onFrameCome();

private:
    Q_DISABLE_COPY_MOVE(GstRecorder)

    void logStart() const;
    void startChannel();
    // Tells the browser why nothing will be recorded and ends the process (code 3).
    void failStart(const QString &reason);
    void execute(const ChannelCommand &command);
    void acceptSnapshot(const QByteArray &id);
    void sendSnapshotReply(const QByteArray &id, bool written);
    void sendDuration();
    void startMouseObserver();
    void stopMouseObserver();
    void onObservedClick(QPointF globalPosition, QPointF normalizedPosition, qint64 timestampMs);
    void exitWhenFinalised();

    // Worker thread.
    void recordLoop();
    bool openOutput();
    void startEncoderThread();
    bool openAudioOutput();
    quint32 argumentWindowProcess() const;
    void startAudio();
    void stopAudio();
    void pumpAudio();
    CapturedFrame captureFrame();
    bool passesStartGates();
    // False when a stop came first.
    bool startTimeline(const CapturedFrame &first);
    void queueFrame(const CapturedFrame &frame);
    void queueAt(const CapturedFrame &frame, qint64 pts);
    void submitDueFrames(qint64 limitMs);
    // Encoder thread while recording, worker thread once it has finished.
    bool encodeQueued(CapturedFrame &&frame);
    QImage composeFrame(CapturedFrame &&frame);
    void finalise();
    void releaseCapture();
    static qint64 nextDue(qint64 due, qint64 now);

    QString m_outputPath;
    ScreenCaptureSettings m_captureSettings;
    QString m_command;
    QString m_window;
    QString m_extra;
    int m_canvasWidth = 16;
    int m_canvasHeight = 16;
    int m_originX = 0;
    int m_originY = 0;
    double m_scale = 0;

    // Main thread.
    QLocalSocket *m_controlSocket = nullptr;
    ChannelCommandReader m_reader;
    bool m_durationReplySent = false;
    bool m_exitScheduled = false;
    int m_exitCode = 0;

    SnapshotService m_snapshots;
    ClickTimeline m_clicks;
    std::unique_ptr<X11ScreenClicks> m_mouseObserver;
    std::atomic<bool> m_paused{false};
    QFuture<void> m_workerFuture;
    std::atomic<bool> m_workerLaunched{false};
    std::atomic<bool> m_workerStarted{false};
    std::atomic<bool> m_finalised{false};
    std::atomic<qint64> m_recordingStartWallMs{0};
    RecordingClock m_clock;

    // Worker thread until finalised.
    CaptureDiagnostics m_diagnostics;
    std::unique_ptr<FrameSource> m_capture;
    std::unique_ptr<FrameComposer> m_composer;
    std::unique_ptr<VideoOutput> m_output;
    std::unique_ptr<FrameEncoderThread> m_encoder;
    std::unique_ptr<LoopbackAudioCapture> m_audioCapture;
    std::unique_ptr<AudioEncoder> m_audio;
    bool m_audioActive = false;
    QList<CapturedFrame> m_queue;
    QImage m_lastComposedFrame;
    int m_warmupLeft = 3;
    bool m_warmupLogged = false;
    QElapsedTimer m_settleTimer;
    bool m_timelineStarted = false;
    qint64 m_lastQueuedPtsMs = -1;
    qint64 m_durationMs = 0;
    qint64 m_framesEncoded = 0;
    qint64 m_videoErrors = 0;
    qint64 m_audioErrors = 0;
    bool m_succeeded = false;
};

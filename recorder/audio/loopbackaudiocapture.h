#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <pulse/def.h>

#include <functional>
#include <memory>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_sink_input_info;

// One packet of captured PCM: interleaved 16-bit stereo at 44100 Hz.
struct AudioChunk
{
    QByteArray bytes;
    int frames = 0;
};

// The recorded application's sound from PulseAudio, never spawning a server:
// everything the default sink plays (its monitor source), or only what the
// sink inputs of one process tree play, one monitor stream per sink input,
// followed as inputs come and go and mixed into one stream. The process of a
// sink input is the one its client declares (application.process.id), so the
// choice is best effort. Without process inputs nothing is recorded: there is
// no fallback to the whole sink.
class LoopbackAudioCapture
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    static constexpr int blockAlign = 4;

    LoopbackAudioCapture(quint32 processId, bool useDefaultDevice);
    ~LoopbackAudioCapture();

    bool isReady() const { return m_ready; }
    // True when running, also when it already ran.
    bool start();
    void stop();
    // What arrived since the last call, as one mixed chunk (none when nothing came).
    QList<AudioChunk> readAvailable();

private:
    Q_DISABLE_COPY_MOVE(LoopbackAudioCapture)

    struct Source;

    bool connectContext();
    bool waitFor(const std::function<bool()> &done) const;
    bool runOperation(const std::function<pa_operation *()> &begin) const;
    bool resolveDefaultMonitor();
    bool openStream(const QByteArray &device, quint32 sinkInput);
    void followProcessInputs();
    void considerSinkInput(const pa_sink_input_info *info);
    void dropEndedSources();
    static QByteArray mix(const QList<QByteArray> &parts, int length);
    void releaseSources();
    QString errorText() const;

    static void onContextState(pa_context *context, void *self);
    static void onStreamState(pa_stream *stream, void *self);
    static void onStreamRead(pa_stream *stream, size_t bytes, void *source);
    static void onSinkInputEvent(pa_context *context, pa_subscription_event_type event,
                                 quint32 index, void *self);
    static void onSinkInputInfo(pa_context *context, const pa_sink_input_info *info, int eol,
                                void *self);

    quint32 m_processId = 0;
    bool m_useDefaultDevice = false;
    bool m_ready = false;
    bool m_started = false;
    QByteArray m_monitorSource;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    // Touched on the main loop's thread or under its lock only.
    QList<std::shared_ptr<Source>> m_sources;
};

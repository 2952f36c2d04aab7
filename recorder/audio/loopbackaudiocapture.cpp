/*
 * Receives PCM from PulseAudio record streams on libpulse's own thread and hands it to the caller
 * in one piece per poll. The constructor connects to the server and, for the whole-device mode,
 * looks up the monitor source; start() opens the streams, readAvailable() drains them, and stop()
 * releases them while keeping the connection, so start() may follow again. Two threads meet here:
 * stream and context callbacks run on the loop's thread, the public methods on the caller's. They
 * share the list of sources and their buffers under the loop's lock. Server requests are
 * asynchronous, so the caller's side polls for their outcome with a time limit.
 */
#include "audio/loopbackaudiocapture.h"

#include "audio/processtree.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QThread>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>

namespace {

// Applies to each single wait, not to start-up as a whole: connecting and the two lookups for the
// default monitor can each use it up in turn.
constexpr int waitLimitMs = 5000;
constexpr int waitStepMs = 2;
// 20 ms per read keeps the audio close to the timeline.
constexpr quint32 fragmentBytes = 882 * LoopbackAudioCapture::blockAlign;
// What a stalled worker may leave unread before the oldest sound is given up.
constexpr int bufferLimitBytes = 10 * LoopbackAudioCapture::sampleRate
                                 * LoopbackAudioCapture::blockAlign;

// The block alignment follows from this format: 2 channels of 2-byte samples make the 4 bytes per
// frame used in all size arithmetic below.
const pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, LoopbackAudioCapture::sampleRate,
                                LoopbackAudioCapture::channels};

// Holds the loop's lock for a scope. It is for the caller's side only: callbacks already run with
// the lock held, and libpulse does not let the loop's own thread take it.
class LoopLock
{
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
    Q_DISABLE_COPY_MOVE(LoopLock)

private:
    pa_threaded_mainloop *m_loop;
};

} // namespace

// One record stream and the bytes it has delivered but nobody has read. Callbacks get a plain
// pointer to it, so it must outlive them: they are detached before a source leaves the list.
struct LoopbackAudioCapture::Source
{
    pa_stream *stream = nullptr;
    // Stays invalid for the stream that records the whole default sink.
    quint32 sinkInput = PA_INVALID_INDEX;
    QByteArray buffered;
    // Set once the stream has failed or terminated. The source stays listed until its buffer has
    // been drained.
    bool ended = false;
};

LoopbackAudioCapture::LoopbackAudioCapture(quint32 processId, bool useDefaultDevice)
    : m_processId(processId), m_useDefaultDevice(useDefaultDevice)
{
    // Zero stands for "no process". It is refused here because no sink input could ever match it.
    if (!useDefaultDevice && processId == 0) {
        qWarning() << "No browser process id was provided for audio capture; continuing "
                      "without audio.";
        return;
    }
    if (!connectContext())
        return;
    if (useDefaultDevice && !resolveDefaultMonitor())
        return;
    // Reached only with a live connection and, in device mode, a known monitor source. start()
    // refuses to run without it.
    m_ready = true;
    const QString label = useDefaultDevice
                              ? QStringLiteral("default device loopback %1")
                                    .arg(QString::fromUtf8(m_monitorSource))
                              : QStringLiteral("process loopback PID %1").arg(processId);
    qDebug() << "PulseAudio loopback audio ready" << label << sampleRate << "Hz" << channels
             << "channels" << "s16";
}

LoopbackAudioCapture::~LoopbackAudioCapture()
{
    // Streams go first, while their context and the loop still exist.
    stop();
    if (!m_loop)
        return;
    {
        LoopLock lock(m_loop);
        if (m_context) {
            // The callback is cleared before disconnecting, since the disconnect itself changes
            // the context's state.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    // Must be called without the lock: stopping joins the loop's thread, which needs the lock to
    // finish.
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

QString LoopbackAudioCapture::errorText() const
{
    // Gives the context's most recent error, so it is asked before another request can replace it.
    // It also works before a context exists.
    return QString::fromUtf8(pa_strerror(m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN));
}

// The loop's lock is held while `done` is asked, never while waiting; a server
// that stops answering ends the wait.
bool LoopbackAudioCapture::waitFor(const std::function<bool()> &done) const
{
    // Callers must not hold the lock here. It is recursive, so an outer hold would survive the
    // sleep and keep the loop from making the progress being waited for.
    const QDeadlineTimer deadline(waitLimitMs);
    for (;;) {
        {
            LoopLock lock(m_loop);
            if (done())
                return true;
        }
        // Checked after the condition, so an outcome that arrives during the last sleep still
        // counts.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(waitStepMs);
    }
}

// Starts a request under the lock and waits for it to leave the running state. True means only
// that it ended, not that the server granted it; resolveDefaultMonitor() therefore judges by the
// name it received.
bool LoopbackAudioCapture::runOperation(const std::function<pa_operation *()> &begin) const
{
    pa_operation *operation = nullptr;
    {
        LoopLock lock(m_loop);
        operation = begin();
    }
    if (!operation)
        return false;
    const bool finished = waitFor(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    LoopLock lock(m_loop);
    // After a time-out the callback must not fire any more: it may write to a local variable of
    // the caller, which is gone once the caller returns.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

// On failure the loop and context are left as they are, for the destructor to release.
bool LoopbackAudioCapture::connectContext()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        qWarning() << "PulseAudio loopback audio main loop failed to start; continuing "
                      "without audio.";
        return false;
    }
    {
        LoopLock lock(m_loop);
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "sablonet-recorder");
        if (!m_context) {
            qWarning() << "PulseAudio loopback audio context allocation failed.";
            return false;
        }
        // Never a server of our own: a recording without one has no sound.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            qWarning() << "PulseAudio loopback audio server is unavailable:" << errorText();
            return false;
        }
    }
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    const bool settled = waitFor([&] {
        // The state is copied out under the lock, so the test after the wait sees the same value
        // that ended it.
        state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (settled && state == PA_CONTEXT_READY)
        return true;
    LoopLock lock(m_loop);
    qWarning() << "PulseAudio loopback audio server is unavailable:"
               << (settled ? errorText() : QStringLiteral("no answer in %1 ms").arg(waitLimitMs));
    return false;
}

// Takes two requests, because the server info names only the sink, while recording needs the name
// of that sink's monitor source. The names are copied inside the callbacks, as the info structures
// are valid only during the call.
bool LoopbackAudioCapture::resolveDefaultMonitor()
{
    QByteArray sink;
    const bool asked = runOperation([&] {
        return pa_context_get_server_info(
            m_context,
            [](pa_context *, const pa_server_info *info, void *target) {
                if (info && info->default_sink_name)
                    *static_cast<QByteArray *>(target) = info->default_sink_name;
            },
            &sink);
    });
    if (asked && !sink.isEmpty()) {
        runOperation([&] {
            return pa_context_get_sink_info_by_name(
                m_context, sink.constData(),
                [](pa_context *, const pa_sink_info *info, int eol, void *target) {
                    // A lookup also calls back with a non-zero eol and no info, at the end of the
                    // list or on an error.
                    if (eol == 0 && info && info->monitor_source_name)
                        *static_cast<QByteArray *>(target) = info->monitor_source_name;
                },
                &m_monitorSource);
        });
    }
    if (!m_monitorSource.isEmpty())
        return true;
    LoopLock lock(m_loop);
    qWarning() << "PulseAudio loopback default playback sink is unavailable:"
               << (sink.isEmpty() ? QStringLiteral("no default sink") : errorText());
    return false;
}

bool LoopbackAudioCapture::start()
{
    if (m_started)
        return true;
    if (!m_ready)
        return false;
    // In process mode success does not need a stream: the application may not be playing anything
    // yet.
    if (!m_useDefaultDevice) {
        followProcessInputs();
        return m_started;
    }
    {
        // The lock is released before the wait below, or the stream could never become ready.
        LoopLock lock(m_loop);
        if (!openStream(m_monitorSource, PA_INVALID_INDEX))
            return false;
    }
    pa_stream *stream = m_sources.constFirst()->stream;
    pa_stream_state_t state = PA_STREAM_UNCONNECTED;
    const bool settled = waitFor([&] {
        state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (settled && state == PA_STREAM_READY) {
        // Set only once the stream is ready, so readAvailable() returns nothing before that.
        m_started = true;
        return true;
    }
    {
        LoopLock lock(m_loop);
        qWarning() << "PulseAudio loopback audio failed to start:" << errorText();
    }
    // Empties the list again, so that a later start() finds its new stream in first place.
    releaseSources();
    return false;
}

// Inputs playing now, and those that come later, as the server announces them.
void LoopbackAudioCapture::followProcessInputs()
{
    {
        LoopLock lock(m_loop);
        // Has to precede both requests: considerSinkInput() ignores inputs while this is false,
        // and the replies arrive before this method returns.
        m_started = true;
        pa_context_set_subscribe_callback(m_context, &LoopbackAudioCapture::onSinkInputEvent,
                                          this);
    }
    // Subscribing comes before listing. An input that appears between the two would otherwise be
    // missed; one reported by both is recognised as known and opened once.
    const bool subscribed = runOperation([this] {
        return pa_context_subscribe(m_context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    });
    const bool listed = subscribed && runOperation([this] {
        return pa_context_get_sink_input_info_list(m_context,
                                                   &LoopbackAudioCapture::onSinkInputInfo, this);
    });
    if (listed)
        return;
    {
        LoopLock lock(m_loop);
        qWarning() << "PulseAudio loopback audio failed to start:" << errorText();
    }
    stop();
}

void LoopbackAudioCapture::onSinkInputEvent(pa_context *context,
                                            pa_subscription_event_type event, quint32 index,
                                            void *self)
{
    // Only new inputs matter here. The end of an input shows in the state of its own stream.
    const int kind = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
        || kind != PA_SUBSCRIPTION_EVENT_NEW)
        return;
    // Dropping the reference at once does not cancel the request; the context keeps its own until
    // the reply has come.
    if (pa_operation *operation = pa_context_get_sink_input_info(
            context, index, &LoopbackAudioCapture::onSinkInputInfo, self))
        pa_operation_unref(operation);
}

void LoopbackAudioCapture::onSinkInputInfo(pa_context *, const pa_sink_input_info *info,
                                           int eol, void *self)
{
    if (eol == 0 && info)
        static_cast<LoopbackAudioCapture *>(self)->considerSinkInput(info);
}

// On the main loop's thread, its lock held.
void LoopbackAudioCapture::considerSinkInput(const pa_sink_input_info *info)
{
    if (!m_started)
        return;
    const char *declared = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    // A missing or non-numeric declaration becomes 0 and is turned away below.
    const quint32 pid = declared ? QByteArray(declared).toUInt() : 0;
    if (pid == 0 || !isInProcessTree(pid, m_processId))
        return;
    // An ended source does not count as known, so the same input can be opened again while the old
    // source still waits to be drained.
    const bool known = std::any_of(m_sources.cbegin(), m_sources.cend(), [&](const auto &source) {
        return source->sinkInput == info->index && !source->ended;
    });
    if (known)
        return;
    if (openStream(QByteArray(), info->index))
        qDebug() << "PulseAudio process loopback following sink input" << info->index << "PID"
                 << pid;
}

// Its lock held.
bool LoopbackAudioCapture::openStream(const QByteArray &device, quint32 sinkInput)
{
    // Both modes open their streams here. The caller's lock keeps callbacks from running until the
    // source is in the list, which then owns it.
    auto source = std::make_shared<Source>();
    source->sinkInput = sinkInput;
    source->stream = pa_stream_new(m_context, "sablonet-recorder loopback", &sampleSpec, nullptr);
    if (!source->stream) {
        qWarning() << "PulseAudio loopback audio stream allocation failed:" << errorText();
        return false;
    }
    pa_stream_set_state_callback(source->stream, &LoopbackAudioCapture::onStreamState,
                                 source.get());
    pa_stream_set_read_callback(source->stream, &LoopbackAudioCapture::onStreamRead,
                                source.get());
    // Narrows the recording to a single input; it has to be set before the stream connects.
    if (sinkInput != PA_INVALID_INDEX)
        pa_stream_set_monitor_stream(source->stream, sinkInput);
    pa_buffer_attr attributes;
    // All bits set is libpulse's "server default" for each field; only the fragment size is chosen
    // here.
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = fragmentBytes;
    const int connected = pa_stream_connect_record(
        source->stream, device.isEmpty() ? nullptr : device.constData(), &attributes,
        pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE));
    if (connected < 0) {
        qWarning() << "PulseAudio loopback audio stream connection failed:" << errorText();
        pa_stream_unref(source->stream);
        return false;
    }
    m_sources.append(source);
    return true;
}

void LoopbackAudioCapture::onStreamState(pa_stream *stream, void *source)
{
    // Runs for every state change, but only failure and termination mark the source. Nothing is
    // freed inside the stream's own callback.
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        static_cast<Source *>(source)->ended = true;
}

void LoopbackAudioCapture::onStreamRead(pa_stream *stream, size_t, void *target)
{
    auto *source = static_cast<Source *>(target);
    const void *data = nullptr;
    size_t length = 0;
    // Takes all that is readable, as one notification may cover several fragments. Each peeked
    // fragment, holes included, must be dropped before the next can be seen.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &length) == 0) {
        if (length == 0)
            break;
        // A hole in the stream is silence, not a shorter recording.
        if (data)
            source->buffered.append(static_cast<const char *>(data), qsizetype(length));
        else
            source->buffered.append(qsizetype(length), '\0');
        pa_stream_drop(stream);
    }
    // The oldest bytes go, in whole frames, so that left and right do not swap. With the limit at
    // 1764000, a buffer of 1764006 bytes has an excess of 6, loses 4 and keeps 1764002.
    const qsizetype excess = source->buffered.size() - bufferLimitBytes;
    if (excess > 0)
        source->buffered.remove(0, excess - excess % LoopbackAudioCapture::blockAlign);
}

QList<AudioChunk> LoopbackAudioCapture::readAvailable()
{
    if (!m_started)
        return {};
    QList<QByteArray> parts;
    int length = 0;
    {
        LoopLock lock(m_loop);
        for (const auto &source : std::as_const(m_sources)) {
            // Only whole frames leave: of 10 buffered bytes 8 are taken, and the other 2 wait for
            // the rest of their frame.
            const qsizetype whole = source->buffered.size()
                                    - source->buffered.size() % blockAlign;
            if (whole == 0)
                continue;
            parts.append(source->buffered.left(whole));
            source->buffered.remove(0, whole);
            length = qMax(length, int(whole));
        }
        // Comes after the copying above, so an ended source gives up its last sound before it is
        // dropped.
        dropEndedSources();
    }
    if (parts.isEmpty())
        return {};
    AudioChunk chunk;
    // The mix is as long as the longest part. A lone part skips the mixing.
    chunk.bytes = parts.size() == 1 ? parts.constFirst() : mix(parts, length);
    chunk.frames = int(chunk.bytes.size() / blockAlign);
    return {chunk};
}

// Sample by sample, clipped: the sounds of several inputs played together.
QByteArray LoopbackAudioCapture::mix(const QList<QByteArray> &parts, int length)
{
    // Sums are kept as int, since two 16-bit samples can exceed their range: 30000 and 10000 add
    // up to 40000 and are written as 32767. Parts are aligned at their start, so a shorter one
    // adds nothing to the tail.
    QList<int> sums(length / 2, 0);
    for (const QByteArray &part : parts) {
        const auto *samples = reinterpret_cast<const qint16 *>(part.constData());
        for (qsizetype i = 0; i < part.size() / 2; ++i)
            sums[i] += samples[i];
    }
    QByteArray mixed(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(mixed.data());
    for (qsizetype i = 0; i < sums.size(); ++i)
        out[i] = qint16(qBound(-32768, sums.at(i), 32767));
    return mixed;
}

// Its lock held. An ended input's last sound has been read already.
void LoopbackAudioCapture::dropEndedSources()
{
    // Runs backwards, so that removing an entry does not shift those still to be visited.
    for (qsizetype i = m_sources.size() - 1; i >= 0; --i) {
        const auto &source = m_sources.at(i);
        if (!source->ended || !source->buffered.isEmpty())
            continue;
        pa_stream_set_state_callback(source->stream, nullptr, nullptr);
        pa_stream_set_read_callback(source->stream, nullptr, nullptr);
        pa_stream_unref(source->stream);
        m_sources.removeAt(i);
    }
}

void LoopbackAudioCapture::releaseSources()
{
    LoopLock lock(m_loop);
    // Cleared first, so no new input is announced to an object that is stopping. The context can
    // be null here when connecting failed.
    if (m_context)
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    for (const auto &source : std::as_const(m_sources)) {
        // Detached before the disconnect, whose state change would otherwise call back with a
        // source about to be destroyed.
        pa_stream_set_state_callback(source->stream, nullptr, nullptr);
        pa_stream_set_read_callback(source->stream, nullptr, nullptr);
        if (!source->ended)
            pa_stream_disconnect(source->stream);
        pa_stream_unref(source->stream);
    }
    m_sources.clear();
    m_started = false;
}

void LoopbackAudioCapture::stop()
{
    // Without a loop there is no lock to take and no stream to release. Repeated calls are
    // harmless, because the list is then empty.
    if (m_loop)
        releaseSources();
}

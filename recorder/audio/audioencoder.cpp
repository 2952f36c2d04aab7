#include "audio/audioencoder.h"

#include "output/encoderpackets.h"
#include "output/ffmpegerror.h"
#include "output/videooutput.h"
#include "session/timeline/recordingclock.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <limits>

namespace {

constexpr int defaultFrameSize = 1024;
constexpr double chunkOverrunMs = 250;
// How far the delivery of captured sound may wander around the timeline.
constexpr double jitterMs = 100;
const AVSampleFormat preferredFormats[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16,
                                           AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16P};

int chooseSampleRate(const AVCodec *codec, int wanted)
{
    if (!codec->supported_samplerates || !codec->supported_samplerates[0])
        return wanted;
    bool has48000 = false;
    for (const int *rate = codec->supported_samplerates; *rate; ++rate) {
        if (*rate == wanted)
            return wanted;
        has48000 = has48000 || *rate == 48000;
    }
    return has48000 ? 48000 : codec->supported_samplerates[0];
}

AVSampleFormat chooseSampleFormat(const AVCodec *codec)
{
    if (!codec->sample_fmts || codec->sample_fmts[0] == AV_SAMPLE_FMT_NONE)
        return AV_SAMPLE_FMT_FLTP;
    for (AVSampleFormat preferred : preferredFormats) {
        for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
            if (*f == preferred)
                return preferred;
        }
    }
    return codec->sample_fmts[0];
}

} // namespace

AudioEncoder::AudioEncoder(const RecordingClock &clock, VideoOutput &output)
    : m_clock(clock), m_output(output)
{
}

AudioEncoder::~AudioEncoder()
{
    close();
}

bool AudioEncoder::open()
{
    AVFormatContext *container = m_output.container();
    if (!container)
        return false;
    const QString format = QString::fromUtf8(container->oformat->name);
    QList<const char *> names{"aac", "libmp3lame", "mp3"};
    // Opus in MP4 is not read everywhere.
    if (!format.contains(QLatin1String("mp4"), Qt::CaseInsensitive))
        names.append("libopus");
    for (const char *name : names) {
        if (avcodec_find_encoder_by_name(name))
            return openEncoder(name) && openResamplerAndQueue();
    }
    qWarning() << "No FFmpeg audio encoder is available for" << format
               << "; continuing without audio.";
    return false;
}

bool AudioEncoder::openEncoder(const char *name)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(name);
    const bool opus = qstrcmp(name, "libopus") == 0;
    m_codec = avcodec_alloc_context3(codec);
    if (!m_codec) {
        qWarning() << "Unable to allocate FFmpeg audio codec context; continuing without audio.";
        return false;
    }
    m_codec->sample_rate = chooseSampleRate(codec, opus ? 48000 : LoopbackAudioCapture::sampleRate);
    av_channel_layout_default(&m_codec->ch_layout,
                              qBound(1, LoopbackAudioCapture::channels, 2));
    m_codec->sample_fmt = chooseSampleFormat(codec);
    m_codec->time_base = AVRational{1, m_codec->sample_rate};
    m_codec->bit_rate = opus ? 96000 : 128000;
    if (m_output.container()->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    if (opus)
        av_dict_set(&options, "application", "audio", 0);
    const int opened = avcodec_open2(m_codec, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        qWarning() << "Unable to open FFmpeg audio encoder" << name << ":"
                   << ffmpegErrorText(opened) << "- continuing without audio.";
        avcodec_free_context(&m_codec);
        return false;
    }
    m_encoderName = QString::fromUtf8(codec->name);
    return true;
}

bool AudioEncoder::openResamplerAndQueue()
{
    AVChannelLayout captureLayout;
    av_channel_layout_default(&captureLayout, LoopbackAudioCapture::channels);
    int result = swr_alloc_set_opts2(&m_resampler, &m_codec->ch_layout, m_codec->sample_fmt,
                                     m_codec->sample_rate, &captureLayout, AV_SAMPLE_FMT_S16,
                                     LoopbackAudioCapture::sampleRate, 0, nullptr);
    av_channel_layout_uninit(&captureLayout);
    if (result < 0 || !m_resampler) {
        qWarning() << "Unable to allocate FFmpeg audio resampler:" << ffmpegErrorText(result)
                   << "- continuing without audio.";
        close();
        return false;
    }
    result = swr_init(m_resampler);
    if (result < 0) {
        qWarning() << "Unable to initialize FFmpeg audio resampler:" << ffmpegErrorText(result)
                   << "- continuing without audio.";
        close();
        return false;
    }
    m_fifo = av_audio_fifo_alloc(m_codec->sample_fmt, m_codec->ch_layout.nb_channels,
                                 qMax(defaultFrameSize, 4 * m_codec->frame_size));
    if (!m_fifo) {
        qWarning() << "Unable to allocate FFmpeg audio FIFO; continuing without audio.";
        close();
        return false;
    }
    m_stream = avformat_new_stream(m_output.container(), nullptr);
    if (!m_stream) {
        qWarning() << "Unable to create FFmpeg audio stream; continuing without audio.";
        close();
        return false;
    }
    m_stream->time_base = m_codec->time_base;
    result = avcodec_parameters_from_context(m_stream->codecpar, m_codec);
    if (result < 0) {
        qCritical() << "Unable to copy FFmpeg audio codec parameters:" << ffmpegErrorText(result);
        avcodec_free_context(&m_codec);
        return false;
    }
    qDebug() << "FFmpeg recorder using audio encoder" << m_encoderName << "sample rate"
             << m_codec->sample_rate << "channels" << m_codec->ch_layout.nb_channels
             << "sample format" << av_get_sample_fmt_name(m_codec->sample_fmt);
    return true;
}

// The encoder's priming makes its packets start before their first sample.
// A fragmented MP4 has no edit list to skip it, so the packets are moved one
// priming later and the audio sits as much earlier on the timeline: the sound
// keeps its time, only its first priming length after the start is not kept.
qint64 AudioEncoder::samplesAt(double ms) const
{
    return qint64(ms * m_codec->sample_rate / 1000.0) - m_codec->initial_padding;
}

int AudioEncoder::frameSize() const
{
    return m_codec->frame_size > 0 ? m_codec->frame_size : defaultFrameSize;
}

bool AudioEncoder::pump(const QList<AudioChunk> &chunks)
{
    if (m_clock.stopRequested() || !isOpen())
        return true;
    const bool started = m_clock.isStarted();
    double positionMs = 0;
    if (started && !chunks.isEmpty()) {
        qint64 frames = 0;
        for (const AudioChunk &chunk : chunks)
            frames += chunk.frames;
        positionMs = qMax(0.0, double(m_clock.elapsedMs())
                                   - frames * 1000.0 / LoopbackAudioCapture::sampleRate);
    }
    for (const AudioChunk &chunk : chunks) {
        if (m_clock.stopRequested())
            return true;
        if (chunk.frames > 0 && !chunk.bytes.isEmpty() && !appendChunk(chunk, positionMs))
            return false;
    }
    if (m_clock.stopRequested())
        return true;
    if (started && !chunks.isEmpty() && !padToClock(double(m_clock.elapsedMs()) - jitterMs))
        return false;
    while (!m_clock.stopRequested() && av_audio_fifo_size(m_fifo) >= frameSize()) {
        if (!encodeFrame(frameSize()))
            return false;
    }
    return true;
}

void AudioEncoder::logFirstPcm(const AudioChunk &chunk)
{
    if (m_firstPcmLogged)
        return;
    m_firstPcmLogged = true;
    const auto *samples = reinterpret_cast<const qint16 *>(chunk.bytes.constData());
    int peak = 0;
    for (qsizetype i = 0; i < chunk.bytes.size() / 2; ++i)
        peak = qMax(peak, qMin(32767, qAbs(int(samples[i]))));
    qDebug() << "Unix audio capture received PCM" << chunk.bytes.size() << "bytes"
             << chunk.frames << "frames" << "peak" << peak;
}

// The chunk spans [position, position + its length] on the timeline.
bool AudioEncoder::appendChunk(const AudioChunk &chunk, double &positionMs)
{
    logFirstPcm(chunk);
    const int room = int(av_rescale_rnd(swr_get_delay(m_resampler, LoopbackAudioCapture::sampleRate)
                                            + chunk.frames,
                                        m_codec->sample_rate, LoopbackAudioCapture::sampleRate,
                                        AV_ROUND_UP));
    quint8 **converted = nullptr;
    int result = av_samples_alloc_array_and_samples(&converted, nullptr,
                                                    m_codec->ch_layout.nb_channels, room,
                                                    m_codec->sample_fmt, 0);
    if (result < 0) {
        qWarning() << "Unable to allocate converted audio samples:" << ffmpegErrorText(result);
        return false;
    }
    const auto *input = reinterpret_cast<const quint8 *>(chunk.bytes.constData());
    const int count = swr_convert(m_resampler, converted, room, &input, chunk.frames);
    bool ok = count >= 0;
    if (!ok)
        qWarning() << "Unable to resample captured audio:" << ffmpegErrorText(count);
    if (ok && count > 0 && m_clock.isStarted())
        ok = placeSamples(converted, count, positionMs);
    av_freep(&converted[0]);
    av_freep(&converted);
    return ok;
}

// The samples were taken to end now. Sound arrives in bursts: within the
// jitter allowance it follows the queue without a cut or a pad; a longer
// pause of the source is kept as silence, a source running ahead loses what
// overlaps. The queue stays within the allowance of the timeline.
bool AudioEncoder::placeSamples(quint8 **samples, int count, double &positionMs)
{
    const double startMs = positionMs;
    const double endMs = startMs + count * 1000.0 / m_codec->sample_rate;
    positionMs = endMs;
    const qint64 allowance = qint64(jitterMs * m_codec->sample_rate / 1000.0);
    const qint64 drift = samplesAt(startMs) - queuedSamples();
    if (drift > allowance && !padToClock(startMs))
        return false;
    const qint64 skip = drift < -allowance ? -drift : 0;
    const double limitMs = qMin(double(m_clock.elapsedMs()) + jitterMs, endMs + chunkOverrunMs);
    const qint64 keep = qMin(count - skip, samplesAt(limitMs) - queuedSamples());
    return keep <= 0 || appendSamples(samples, int(skip), int(keep));
}

qint64 AudioEncoder::queuedSamples() const
{
    return m_samplesSent + av_audio_fifo_size(m_fifo);
}

bool AudioEncoder::appendSamples(quint8 **samples, int offset, int count)
{
    const int grown = av_audio_fifo_realloc(m_fifo, av_audio_fifo_size(m_fifo) + count);
    if (grown < 0) {
        qWarning() << "Unable to grow FFmpeg audio FIFO:" << ffmpegErrorText(grown);
        return false;
    }
    const int channels = m_codec->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(m_codec->sample_fmt);
    const int step = av_get_bytes_per_sample(m_codec->sample_fmt) * (planar ? 1 : channels);
    QList<void *> planes;
    for (int plane = 0; plane < (planar ? channels : 1); ++plane)
        planes.append(samples[plane] + qsizetype(offset) * step);
    if (av_audio_fifo_write(m_fifo, planes.data(), count) < count) {
        qWarning() << "Unable to write all converted audio samples to FIFO.";
        return false;
    }
    return true;
}

bool AudioEncoder::padToClock(double limitMs)
{
    const double target = qMin(double(m_clock.elapsedMs()), limitMs);
    if (target <= 0 || samplesAt(target) <= 0)
        return true;
    const qint64 gap = samplesAt(target) - queuedSamples();
    if (gap <= 0)
        return true;
    if (gap >= (qint64(1) << 31)) {
        qWarning() << "Audio clock gap is too large to pad:" << gap;
        return false;
    }
    return padSilence(gap);
}

bool AudioEncoder::padSilence(qint64 samples)
{
    if (samples <= 0)
        return true;
    const int channels = m_codec->ch_layout.nb_channels;
    quint8 **silence = nullptr;
    int result = av_samples_alloc_array_and_samples(&silence, nullptr, channels, int(samples),
                                                    m_codec->sample_fmt, 0);
    if (result >= 0) {
        av_samples_set_silence(silence, 0, int(samples), channels, m_codec->sample_fmt);
        result = av_audio_fifo_realloc(m_fifo, av_audio_fifo_size(m_fifo) + int(samples));
        if (result >= 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(silence),
                                               int(samples)) < samples)
            result = AVERROR_EXTERNAL;
        av_freep(&silence[0]);
        av_freep(&silence);
    }
    if (result < 0) {
        qWarning() << "Unable to pad audio FIFO with silence:" << ffmpegErrorText(result);
        return false;
    }
    return true;
}

bool AudioEncoder::encodeFrame(int samples)
{
    if (samples <= 0)
        return true;
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return false;
    frame->nb_samples = samples;
    frame->format = m_codec->sample_fmt;
    frame->sample_rate = m_codec->sample_rate;
    int result = av_channel_layout_copy(&frame->ch_layout, &m_codec->ch_layout);
    bool ok = result >= 0;
    if (!ok)
        qWarning() << "Unable to copy audio channel layout:" << ffmpegErrorText(result);
    if (ok && (result = av_frame_get_buffer(frame, 0)) < 0) {
        qWarning() << "Unable to allocate FFmpeg audio frame buffer:" << ffmpegErrorText(result);
        ok = false;
    }
    if (ok && av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(frame->data), samples)
                  < samples) {
        qWarning() << "Unable to read all requested audio samples from FIFO.";
        ok = false;
    }
    if (ok) {
        frame->pts = m_samplesSent;
        m_samplesSent += samples;
        result = avcodec_send_frame(m_codec, frame);
        ok = result >= 0;
        if (!ok)
            qWarning() << "Unable to send FFmpeg audio frame:" << ffmpegErrorText(result);
    }
    av_frame_free(&frame);
    return ok && receivePackets(false);
}

bool AudioEncoder::receivePackets(bool flushing)
{
    int receiveError = 0;
    const bool ok = drainEncoderPackets(
        m_codec,
        [this](AVPacket *packet) {
            packet->stream_index = m_stream->index;
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += m_codec->initial_padding;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += m_codec->initial_padding;
            av_packet_rescale_ts(packet, m_codec->time_base, m_stream->time_base);
            if (packet->duration <= 0)
                packet->duration = qMax<int64_t>(
                    1, av_rescale_q(frameSize(), m_codec->time_base, m_stream->time_base));
            return m_output.writePacket(packet, m_stream);
        },
        &receiveError);
    if (receiveError < 0)
        qWarning() << (flushing ? "Unable to receive flushed audio packet:"
                                : "Unable to receive FFmpeg audio packet:")
                   << ffmpegErrorText(receiveError);
    return ok;
}

bool AudioEncoder::flush()
{
    if (!m_codec || !m_stream || !m_fifo)
        return true;
    const int n = frameSize();
    const bool smallLast = m_codec->codec->capabilities
                           & (AV_CODEC_CAP_VARIABLE_FRAME_SIZE | AV_CODEC_CAP_SMALL_LAST_FRAME);
    bool ok = true;
    while (ok && av_audio_fifo_size(m_fifo) > 0) {
        int d = qMin(n, av_audio_fifo_size(m_fifo));
        if (m_clock.stopRequested()) {
            const qint64 elapsed = m_clock.elapsedMs();
            const qint64 allowance = (elapsed > 0 ? samplesAt(double(elapsed)) : 0)
                                     - m_samplesSent;
            if (allowance <= 0)
                break;
            d = int(qMin<qint64>(d, allowance));
        }
        if (d < n && !smallLast) {
            ok = padSilence(n - d);
            d = n;
        }
        ok = ok && encodeFrame(d);
    }
    const int sent = avcodec_send_frame(m_codec, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) {
        qWarning() << "Unable to flush FFmpeg audio encoder:" << ffmpegErrorText(sent);
        return false;
    }
    return receivePackets(true) && ok;
}

void AudioEncoder::close()
{
    swr_free(&m_resampler);
    av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    avcodec_free_context(&m_codec);
    m_stream = nullptr;
    m_samplesSent = 0;
    m_firstPcmLogged = false;
}

#pragma once

#include "audio/loopbackaudiocapture.h"

#include <QList>
#include <QString>
#include <QtGlobal>

struct AVAudioFifo;
struct AVCodecContext;
struct AVStream;
struct SwrContext;
class RecordingClock;
class VideoOutput;

// The recording's audio stream: captured PCM resampled into the encoder's
// format, placed on the timeline in a sample queue, padded with silence where
// the source was silent, never ahead of the timeline, and encoded into a
// stream of the video output's container. Used by the capture worker alone.
class AudioEncoder
{
public:
    AudioEncoder(const RecordingClock &clock, VideoOutput &output);
    ~AudioEncoder();

    // Adds the stream to the container, which must not have written its header
    // yet; false, logged, leaves the recording without audio.
    bool open();
    bool isOpen() const { return m_codec && m_stream && m_fifo && m_resampler; }
    QString encoderName() const { return m_encoderName; }

    // The chunks are taken to have ended now. False on a failure, which the
    // next call does not repeat.
    bool pump(const QList<AudioChunk> &chunks);
    // What is left in the queue up to the cut-off, then the encoder's own.
    bool flush();
    void close();

private:
    Q_DISABLE_COPY_MOVE(AudioEncoder)

    bool openEncoder(const char *name);
    bool openResamplerAndQueue();
    bool appendChunk(const AudioChunk &chunk, double &positionMs);
    bool placeSamples(quint8 **samples, int count, double &positionMs);
    bool appendSamples(quint8 **samples, int offset, int count);
    qint64 queuedSamples() const;
    bool padToClock(double limitMs);
    bool padSilence(qint64 samples);
    bool encodeFrame(int samples);
    bool receivePackets(bool flushing);
    qint64 samplesAt(double ms) const;
    int frameSize() const;
    void logFirstPcm(const AudioChunk &chunk);

    const RecordingClock &m_clock;
    VideoOutput &m_output;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    SwrContext *m_resampler = nullptr;
    QString m_encoderName;
    qint64 m_samplesSent = 0;
    bool m_firstPcmLogged = false;
};
